// Family-2 payload preparation: 32-bit word reversal and the prefix skip.
#include "app/video/mpeg4/family2_payload.h"

#include <utility>

void ReverseWords32(uint8_t* data, size_t length, size_t capacity)
{
    size_t end = (length + 3) & ~static_cast<size_t>(3);
    if (end > capacity)
        end = capacity & ~static_cast<size_t>(3);
    for (size_t i = 0; i < end; i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
}

size_t Family2PrefixSize(int videoStandard)
{
    return videoStandard == 0 ? 48 : videoStandard == 1 ? 56 : 0;
}

FAMILY2_FRAME PrepareFamily2Payload(uint8_t* payload, size_t length, size_t capacity, int videoStandard)
{
    ReverseWords32(payload, length, capacity);
    const size_t skip = Family2PrefixSize(videoStandard);
    if (skip >= length)
        return {payload + length, 0};
    return {payload + skip, length - skip};
}
