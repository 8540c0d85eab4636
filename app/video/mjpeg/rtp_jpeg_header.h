// The RTP/JPEG main header (RFC 2435) of a payload and its restart marker
// header, as CMjpegDecoder::DecodeRtp reads them before the frame rebuild.
#pragma once

#include <cstddef>
#include <cstdint>

struct RTP_JPEG_HEADER {
    int type = 0;             // byte 4 (bit 6: a restart marker header follows)
    int q = 0;                // byte 5
    int width = 0;            // byte 6 times 8
    int height = 0;           // byte 7 times 8
    int restartInterval = -1; // -1 without a restart marker header
    size_t headerSize = 0;    // 8, or 12 with the restart marker header
};

// False when the payload is shorter than its headers.
bool ReadRtpJpegHeader(const uint8_t* data, size_t length, RTP_JPEG_HEADER* header);
