// Constant tables of the baseline JPEG encoder: the Annex K quantisation and
// Huffman tables, the zig-zag order and the bit-length table.
#pragma once

#include <array>
#include <cstdint>

#include "libs/jpegstd/annex_k.h"

// floor(log2 x), 0 for x = 0.
inline constexpr std::array<uint8_t, 256> kJpegLog2 = [] {
    std::array<uint8_t, 256> t{};
    for (int x = 2; x < 256; ++x)
        t[x] = static_cast<uint8_t>(t[x / 2] + 1);
    return t;
}();
