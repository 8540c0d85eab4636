// AVX2 kernels of the JPEG encoder; each equals its scalar reference byte for
// byte. Call only when the CPU has AVX2.
#pragma once

#include <cstdint>

struct JPEG_SOURCE;
struct JPEG_QUANT_TABLE;

void JpegGatherAvx2(const JPEG_SOURCE& src, int mbx, int mby, int16_t blocks[6][64]);
void JpegFdctAvx2(int16_t block[64]);
int JpegQuantizeAvx2(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64]);
