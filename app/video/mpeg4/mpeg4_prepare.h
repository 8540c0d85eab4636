// Preparation of an export frame for the MPEG-4 paths, as the export step
// does it before decoding: codec 2 (family 2) word reversal and prefix skip
// with the multi-stream key test; codec 7 size hints with the intra test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/clipfiles/frame_header.h"
#include "common/picture.h"
#include "app/video/video_frame_decoder.h"

// payload holds the frame's bytes and capacity bytes in all, zero after the
// payload; codedLength is the header's coded length. Codec 2 reverses the
// words of the prefix and the coded bytes (never past capacity). Other
// codecs give a frame that is no key frame and has no data.
PREPARED_FRAME PrepareMpeg4ExportFrame(int codec, const FRAME_HEADER& header, uint8_t* payload,
                                       size_t codedLength, size_t capacity = PICTURE_BUFFER_SIZE);
