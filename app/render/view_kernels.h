// The view scaler's row kernels: scalar references and the SIMD variants
// this CPU runs, chosen once (QUORVEX_CPU caps the choice; the AVX-512
// tone row runs only when QUORVEX_CPU is unset). Pixels are
// 32-bit B, G, R, A. Every variant gives the scalar result bit for bit:
// a blend of a and b with weight f (0..127) is (a*(128-f) + b*f + 64) >> 7.
#pragma once

#include <cstdint>

#include "app/render/display_adjust.h"

// dst[i] = blend of src[idx[i]] and src[idx[i] + 1] with weight frac[i].
using FilterColsKernel = void (*)(uint32_t* dst, const uint32_t* src, const int32_t* idx,
                                  const uint16_t* frac, int n);
// dst[i] = blend of a[i] and b[i] (bytes) with weight f; f == 0 copies a.
using InterpolateRowKernel = void (*)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int bytes,
                                      int f);
// dst[i] = src[idx[i]].
using NearestColsKernel = void (*)(uint32_t* dst, const uint32_t* src, const int32_t* idx, int n);

// One Yuy2 row of n bytes (even) through the tone tables: luma bytes (even)
// through luma, chroma bytes (odd) through chroma; dst may be src.
using ToneRowKernel = void (*)(uint8_t* dst, const uint8_t* src, int n, const ADJUST_TABLES& tables);

struct VIEW_KERNEL_SET {
    const char* isa;
    FilterColsKernel filterCols;
    InterpolateRowKernel interpolateRow;
    NearestColsKernel nearestCols;
    ToneRowKernel toneRow;
};

const VIEW_KERNEL_SET& ScalarViewKernels();
// Scalar first, best last; count in *count (ignores QUORVEX_CPU).
const VIEW_KERNEL_SET* const* SupportedViewKernelSets(int* count);
// The best set QUORVEX_CPU allows, chosen on first use.
const VIEW_KERNEL_SET& ActiveViewKernels();

#if defined(__x86_64__) || defined(__i386__)
void FilterCols_AVX2(uint32_t*, const uint32_t*, const int32_t*, const uint16_t*, int);
void InterpolateRow_AVX2(uint8_t*, const uint8_t*, const uint8_t*, int, int);
void NearestCols_AVX2(uint32_t*, const uint32_t*, const int32_t*, int);
void ToneRow_AVX2(uint8_t*, const uint8_t*, int, const ADJUST_TABLES&);
void ToneRow_AVX512(uint8_t*, const uint8_t*, int, const ADJUST_TABLES&);
#endif
