// Finding the 00 00 01 start codes of MPEG-4 and H.264 (Annex B) streams.
#pragma once

#include <cstddef>
#include <cstdint>

// Offset of the first 00 00 01 at or after from, or length when none.
inline size_t NextStartCode(const uint8_t* data, size_t length, size_t from)
{
    for (size_t i = from; i + 2 < length; ++i) {
        if (data[i + 2] > 1) {  // no code can end at i + 2: skip past it
            i += 2;
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    }
    return length;
}
