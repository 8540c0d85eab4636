// Rebuilds a baseline JPEG frame from an RTP/JPEG payload (RFC 2435): SOI,
// DRI, DQT, DHT, SOF0, SOS around the scan data, then EOI. Used by jalvo's
// RTP entry; kept apart so the bytes can be checked directly.
#pragma once

#include <cstddef>
#include <cstdint>

struct RTP_FRAME_PARAMS {
    int q = 0;                 // quality factor 0..255
    int width = 0;             // pixels, 0..65535
    int height = 0;            // pixels, 0..65535
    int restartInterval = 0;   // 0: no DRI segment
    const uint8_t* scan = nullptr;
    size_t length = 0;         // bytes at scan (with the table header for q >= 128)
};

// Bytes enough for the rebuilt frame of a scan of scanLength bytes: the
// scan plus 622, rounded up to a multiple of 4.
size_t RtpFrameCapacity(size_t scanLength);

// Writes the rebuilt frame to out (capacity bytes) and returns its length.
// Returns 0 when the in-band table header of q >= 128 does not fit in the
// data, when width or height is out of range, or when out is too small.
size_t BuildRtpFrame(const RTP_FRAME_PARAMS& params, uint8_t* out, size_t capacity);
