// Marker walk of a JPEG frame up to its SOF segment.
#include "app/video/mjpeg/jpeg_frame_size.h"

namespace {

bool IsStartOfFrame(uint8_t marker)
{
    // SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsStandalone(uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

bool ReadJpegFrameSize(const uint8_t* data, size_t length, int* width, int* height)
{
    if (!data || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t pos = 2;
    while (pos + 1 < length) {
        if (data[pos] != 0xFF)
            return false;
        const uint8_t marker = data[pos + 1];
        pos += 2;
        if (marker == 0xFF) {  // fill byte
            --pos;
            continue;
        }
        if (IsStandalone(marker))
            continue;
        if (marker == 0xDA || marker == 0xD9 || marker == 0xD8)
            return false;
        if (pos + 2 > length)
            return false;
        const size_t segment = size_t{data[pos]} << 8 | data[pos + 1];
        if (segment < 2 || segment > length - pos)
            return false;
        if (IsStartOfFrame(marker)) {
            if (segment < 7)
                return false;
            *height = data[pos + 3] << 8 | data[pos + 4];
            *width = data[pos + 5] << 8 | data[pos + 6];
            return true;
        }
        pos += segment;
    }
    return false;
}
