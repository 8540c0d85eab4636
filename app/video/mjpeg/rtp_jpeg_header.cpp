// RTP/JPEG main and restart marker headers.
#include "app/video/mjpeg/rtp_jpeg_header.h"

namespace {

constexpr size_t kMainHeaderSize = 8;
constexpr size_t kRestartHeaderSize = 4;
constexpr uint8_t kRestartTypeBit = 0x40;

}  // namespace

bool ReadRtpJpegHeader(const uint8_t* data, size_t length, RTP_JPEG_HEADER* header)
{
    if (!data || length < kMainHeaderSize)
        return false;
    RTP_JPEG_HEADER h;
    h.type = data[4];
    h.q = data[5];
    h.width = data[6] * 8;
    h.height = data[7] * 8;
    h.headerSize = kMainHeaderSize;
    if (data[4] & kRestartTypeBit) {
        h.headerSize += kRestartHeaderSize;
        if (length < h.headerSize)
            return false;
        h.restartInterval = data[8] << 8 | data[9];
    }
    *header = h;
    return true;
}
