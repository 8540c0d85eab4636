// jalvo: the Motion JPEG bridge, a shared library over libavcodec's "mjpeg"
// decoder. Decodes plain JPEG frames and RTP/JPEG payloads (headers rebuilt)
// into 4:2:0 pictures that stay owned by the decoder.
#pragma once

#include "common/picture.h"

#include <cstdint>

#define JALVO_API extern "C" __attribute__((visibility("default")))

// Opaque decoder record; the handle is its address.
struct JALVO_DECODER;

// Results of the decode calls.
enum : int {
    JALVO_ERROR = -1,       // decoder rejected the frame; record untouched
    JALVO_NO_PICTURE = 0,   // nothing to show (or RTP tables did not fit)
    JALVO_PICTURE = 1,      // picture, all bytes consumed
    JALVO_PICTURE_REST = 2, // picture, bytes left over (not produced here)
};

// Null when the "mjpeg" decoder is missing, memory runs out or opening fails.
JALVO_API JALVO_DECODER* jalvo_create_decoder();
// Closes the codec and frees the record. Null is ignored.
JALVO_API void jalvo_delete_decoder(JALVO_DECODER* handle);

// Decodes one complete JPEG picture. On a picture the record gets width,
// height, plane addresses and strides (reserved and frameNum untouched);
// the planes are 4:2:0 and valid until the next decode or delete call.
JALVO_API int jalvo_decode_frame(JALVO_DECODER* handle, PICTURE_PLANES* picture,
                                 const uint8_t* data, int length);

// Rebuilds a baseline JPEG from RTP/JPEG scan data (the payload after the
// RTP/JPEG header) with quality q (0..255), width and height in pixels, and
// decodes it as jalvo_decode_frame does. Returns 0 when the in-band table
// header does not fit in the data.
JALVO_API int jalvo_decode_rtp_frame(JALVO_DECODER* handle, PICTURE_PLANES* picture,
                                     int q, int width, int height,
                                     const uint8_t* scan, int length);

// Sets the restart interval of the next rebuilt frame; any decode call
// clears it again. Returns the interval.
JALVO_API int jalvo_set_restart_interval(JALVO_DECODER* handle, int interval);
