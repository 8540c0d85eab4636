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

// Quantises a natural-order DCT block into zz (zig-zag order) and returns the
// zig-zag index of the last non-zero AC coefficient (0 if none). AC
// magnitudes are limited to 1023.
int JpegQuantizeScalar(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64]);
