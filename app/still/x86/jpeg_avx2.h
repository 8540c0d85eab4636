// AVX2 kernels of the JPEG encoder; each equals its scalar reference byte for
// byte. Call only when the CPU has AVX2, BMI2 and LZCNT.
#pragma once

#include <cstdint>

struct JPEG_SOURCE;
struct JPEG_QUANT_TABLE;
struct JPEG_HUFF_CODES;
struct CJpegBitWriter;

void JpegGatherAvx2(const JPEG_SOURCE& src, int mbx, int mby, int16_t blocks[6][64]);
void JpegFdctAvx2(int16_t block[64]);
uint64_t JpegQuantizeAvx2(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64]);
void JpegEncodeBlockBmi2(const int16_t zz[64], uint64_t nonZero, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                         const JPEG_HUFF_CODES& ac, CJpegBitWriter* out);
