// The start-code look for stream headers.
#include "app/clipfiles/header_sniff.h"

#include <algorithm>

bool MayCarryStreamHeaders(const uint8_t* data, size_t length)
{
    if (!data)
        return false;
    length = std::min(length, kHeaderSniffBytes);
    for (size_t i = 0; i + 3 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t code = data[i + 3];
        if (code >= 0x20 && code <= 0x2F)
            return true;  // MPEG-4 video object layer
        const int nal = code & 0x1F;
        if (i > 0 && data[i - 1] == 0 && (code & 0x80) == 0 && (code & 0x60) != 0 && (nal == 7 || nal == 8))
            return true;  // H.264 sequence or picture parameter set
    }
    return false;
}

bool PayloadMayCarryStreamHeaders(const uint8_t* payload, size_t length, int family)
{
    length = std::min(length, kHeaderSniffBytes);
    // Family-2 clips may hold plain-stream records too: both forms are looked at.
    if (MayCarryStreamHeaders(payload, length))
        return true;
    if (family != 2)
        return false;
    uint8_t turned[kHeaderSniffBytes];
    const size_t whole = length & ~size_t(3);
    for (size_t i = 0; i < whole; i += 4) {
        turned[i] = payload[i + 3];
        turned[i + 1] = payload[i + 2];
        turned[i + 2] = payload[i + 1];
        turned[i + 3] = payload[i];
    }
    return MayCarryStreamHeaders(turned, whole);
}
