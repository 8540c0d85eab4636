// Entropy-coding stage of the JPEG encoder: canonical Huffman code tables
// and the baseline coding of one quantised block into the bit writer.
#pragma once

#include <cstdint>

#include "app/still/jpeg_bitwriter.h"
#include "app/still/jpeg_tables.h"

// Code and code length for every symbol; length 0 marks an unused symbol.
struct JPEG_HUFF_CODES {
    uint16_t code[256];
    uint8_t size[256];
    uint32_t packed[256];  // size << 16 | code
};

// Canonical code assignment (T.81 Annex C).
void JpegBuildHuffCodes(const JPEG_HUFF_TABLE& table, JPEG_HUFF_CODES* codes);

// Codes one block given in zig-zag order; nonZero has bit k set for every
// non-zero zz[k]. Updates the DC predictor.
void JpegEncodeBlock(const int16_t zz[64], uint64_t nonZero, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                     const JPEG_HUFF_CODES& ac, CJpegBitWriter* writer);
