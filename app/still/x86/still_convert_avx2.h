// AVX2 variants of the still picture conversions; each equals its scalar
// reference byte for byte. Call only when the CPU has AVX2.
#pragma once

#include <cstdint>

void Yuy2ToBgr24Avx2(const uint8_t* src, uint8_t* dst, int w, int h);
void Bgr24ToPlanar420Avx2(const uint8_t* src, uint8_t* dst, int w, int h);
