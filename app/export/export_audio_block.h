// One audio block of an export clip decoded as export playback decodes it:
// the coding from the header's name or the family, family 2's reversed
// words undone.
#pragma once

#include <cstdint>
#include <vector>

#include "app/audio/audio_decode_path.h"
#include "app/clipfiles/frame_header.h"

// scratch holds the prepared payload; pcm points into path's buffer.
// Returns false when the player would play nothing for the block.
bool DecodeExportAudioBlock(CAudioDecodePath& path, const FRAME_RECORD& record, std::vector<uint8_t>& scratch,
                            AUDIO_PCM* pcm);
