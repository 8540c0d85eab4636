// The still conversions' row kernels per instruction set, for the run-time
// choice (still_convert.cpp), the checker and the benchmarks.
// Internal to app/still, tests/still and bench/still.
#pragma once

#include <cstdint>

using Yuy2ToBgr24Kernel = void (*)(const uint8_t* src, uint8_t* dst, int w, int h);
using Bgr24ToPlanar420Kernel = void (*)(const uint8_t* src, uint8_t* dst, int w, int h);

struct STILL_CONVERT_SET {
    const char* isa;
    Yuy2ToBgr24Kernel yuy2ToBgr24;
    Bgr24ToPlanar420Kernel bgr24ToPlanar420;
};

// The sets this CPU runs, scalar first, best last; count in *count.
// Ignores QUORVEX_CPU (the checker runs them all).
const STILL_CONVERT_SET* const* SupportedStillConvertSets(int* count);

// Scalar pieces the SIMD variants finish rows with: pixels from an even
// column on, and 2x2 blocks from a chroma column on.
void Yuy2RowToBgr24_C(const uint8_t* s, uint8_t* d, int w);
void Bgr24RowPairToPlanar420_C(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                               uint8_t* u, uint8_t* v, int cw);

// Row pair j of the Bgr24 to planar 4:2:0 conversion of a w x h picture:
// source rows 2j and 2j + 1, their luma rows, chroma row j and its length.
struct PLANAR420_ROW_PAIR {
    const uint8_t* s0;
    const uint8_t* s1;
    uint8_t* y0;
    uint8_t* y1;
    uint8_t* u;
    uint8_t* v;
    int cw;
};
PLANAR420_ROW_PAIR Planar420RowPair(const uint8_t* src, uint8_t* dst, int w, int h, int j);

#if defined(__x86_64__) || defined(__i386__)
void Yuy2ToBgr24_SSSE3(const uint8_t* src, uint8_t* dst, int w, int h);
void Bgr24ToPlanar420_SSSE3(const uint8_t* src, uint8_t* dst, int w, int h);
void Yuy2ToBgr24_AVX2(const uint8_t* src, uint8_t* dst, int w, int h);
void Bgr24ToPlanar420_AVX2(const uint8_t* src, uint8_t* dst, int w, int h);
#endif
