// mervo: the MPEG-4 bridge, a shared library over libavcodec's "mpeg4"
// decoder. One coded frame in, its picture out; CMpeg4Decoder is its caller.
#pragma once

#include <cstdint>

#include "common/picture.h"

#define MERVO_API extern "C" __attribute__((visibility("default")))

// Opaque bridge decoder record.
struct MERVO_DECODER;

// Quantiser bytes of a record: one per 16 x 16 macroblock, up to 1920 x 1088.
inline constexpr int MERVO_MAX_QUANTS = 8160;

// Returns a new decoder, or null when the "mpeg4" decoder is missing, memory
// runs out or opening fails. Its workaround value starts at 16 (no padding).
MERVO_API MERVO_DECODER* ffmpeg4_create_decoder(void);

// Closes the codec and frees the record; null is allowed.
MERVO_API void ffmpeg4_delete_decoder(MERVO_DECODER* decoder);

// Decodes one coded frame. Results: -1 decode error (picture untouched),
// 0 no picture, 1 picture (all bytes consumed), 2 picture with bytes left
// over (never reported by the send/receive API). The planes stay valid until
// the next decode or delete call on the same decoder.
MERVO_API int ffmpeg4_decode_frame(MERVO_DECODER* decoder, PICTURE_PLANES* picture,
                                   const uint8_t* data, int length);

// The per-macroblock quantisers of the last picture, row by row, width/16
// per row; MERVO_MAX_QUANTS bytes.
MERVO_API const uint8_t* ffmpeg4_get_quants(MERVO_DECODER* decoder);

// libavutil's CPU flags: 0x01 MMX, 0x10 SSE2 among others.
MERVO_API int ffmpeg4_mm_support(void);

// Stores the workaround value (FF_BUG_* bits); a changed value re-opens the
// codec, so set it on a fresh decoder. Returns the value.
MERVO_API int ffmpeg4_workaround(MERVO_DECODER* decoder, int value);
