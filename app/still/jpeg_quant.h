// Quantisation stage of the JPEG encoder: the tables of one quality and the
// reciprocal multiply that quantises one DCT block into zig-zag order.
#pragma once

#include <cstdint>

struct JPEG_QUANT_TABLE {
    uint16_t q[64];      // natural order
    uint32_t recip[64];  // floor(2^shift / (8 q)), natural order
    int shift;           // 19 + floor(log2 min q)
};

// Fills q from an Annex K base table scaled for quality 1..99, and the
// reciprocals.
void JpegBuildQuantTable(const uint8_t base[64], int quality, JPEG_QUANT_TABLE* table);

// Quantises a natural-order DCT block into zz (zig-zag order). AC
// magnitudes are limited to 1023. Returns the mask of non-zero results, bit k
// for zig-zag index k.
uint64_t JpegQuantizeScalar(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64]);

// Zig-zag index of the last non-zero AC coefficient of a block (0 if none).
inline int JpegLastIndex(uint64_t nonZero)
{
    const uint64_t ac = nonZero & ~uint64_t{1};
    return ac ? 63 - __builtin_clzll(ac) : 0;
}
