// Constant tables of the baseline JPEG encoder: the Annex K quantisation and
// Huffman tables, the zig-zag order and the bit-length table.
#pragma once

#include <array>
#include <cstdint>

extern const uint8_t kJpegLumQuantBase[64];    // natural order
extern const uint8_t kJpegChromQuantBase[64];  // natural order
extern const uint8_t kJpegZigZag[64];          // zig-zag index -> natural position

// One Huffman table as written into DHT: 16 code-length counts, then values.
struct JPEG_HUFF_SPEC {
    uint8_t counts[16];
    const uint8_t* values;
    int numValues;
};
extern const JPEG_HUFF_SPEC kJpegLumDc;
extern const JPEG_HUFF_SPEC kJpegChromDc;
extern const JPEG_HUFF_SPEC kJpegLumAc;
extern const JPEG_HUFF_SPEC kJpegChromAc;

// floor(log2 x), 0 for x = 0.
inline constexpr std::array<uint8_t, 256> kJpegLog2 = [] {
    std::array<uint8_t, 256> t{};
    for (int x = 2; x < 256; ++x)
        t[x] = static_cast<uint8_t>(t[x / 2] + 1);
    return t;
}();
