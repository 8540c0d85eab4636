// Finding the 00 00 01 start codes of MPEG-4 and H.264 (Annex B) streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Offset of the first 00 00 01 at or after from, or length when none.
inline size_t NextStartCode(const uint8_t* data, size_t length, size_t from)
{
    // Each 01 found by memchr (the library's wide scan) is a code's last
    // byte when the two before it are zeros.
    for (size_t i = from + 2; i < length;) {
        const void* one = std::memchr(data + i, 1, length - i);
        if (one == nullptr)
            break;
        const size_t at = size_t(static_cast<const uint8_t*>(one) - data);
        if (data[at - 1] == 0 && data[at - 2] == 0)
            return at - 2;
        i = at + 1;
    }
    return length;
}
