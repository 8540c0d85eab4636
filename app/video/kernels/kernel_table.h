// The kernel variants of this build as sets per instruction set, for the
// run-time choice (kernels.cpp) and for the checker and benchmarks.
// Internal to app/video/kernels, tests/video and bench/video.
#pragma once

#include <cstdint>

using ConvertKernel = void (*)(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                               const uint8_t* v, int strideY, int strideUV, int width, int height);
using BandsKernel = void (*)(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width,
                             int rows, int dstPitch);
using MedianKernel = void (*)(uint8_t* plane, int stride, int width, int height);
using EdgeKernel = void (*)(uint8_t* p, int stride, int qp);
using DeblockKernel = void (*)(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                               const uint8_t* quants);

// One instruction set's variants; null where it has none of that kernel.
struct VIDEO_KERNEL_SET {
    const char* isa;
    ConvertKernel convertToYuy2;
    ConvertKernel convertToBgr24;
    BandsKernel combineBands;
    MedianKernel medianDeinterlace;
    EdgeKernel deblockVerticalEdge;
    EdgeKernel deblockHorizontalEdge;
    DeblockKernel deblockPicture;
};

// The scalar references; every entry is set.
const VIDEO_KERNEL_SET& ScalarKernelSet();

// The sets this CPU runs, scalar first, best last; count in *count.
// Ignores QUORVEX_CPU (the checker runs them all).
const VIDEO_KERNEL_SET* const* SupportedKernelSets(int* count);

// The table in use: per kernel the last supported set that has it, capped
// by QUORVEX_CPU. Chosen once, on first use.
const VIDEO_KERNEL_SET& ActiveKernels();

// Choice for a given cap ("none", "sse2", "ssse3", "avx2" or null for the
// best); for tests of the switch.
VIDEO_KERNEL_SET ChooseKernels(const char* cap);

// Scalar references.
void ConvertToYuy2_C(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
void ConvertToBgr24_C(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
void CombineBands_C(uint8_t*, const uint8_t*, const uint8_t*, int, int, int);
void MedianDeinterlace_C(uint8_t*, int, int, int);
void DeblockVerticalEdge_C(uint8_t*, int, int);
void DeblockHorizontalEdge_C(uint8_t*, int, int);
void DeblockPicture_C(uint8_t*, uint8_t*, uint8_t*, int, int, const uint8_t*);

// The picture driver over given edge filters (the scalar and SIMD sets share it).
void DeblockPictureWith(EdgeKernel vertical, EdgeKernel horizontal, uint8_t* y, uint8_t* u,
                        uint8_t* v, int width, int height, const uint8_t* quants);

#if defined(__x86_64__) || defined(__i386__)
void ConvertToYuy2_SSE2(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
void ConvertToBgr24_SSSE3(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
void CombineBands_SSE2(uint8_t*, const uint8_t*, const uint8_t*, int, int, int);
void MedianDeinterlace_SSE2(uint8_t*, int, int, int);
void DeblockVerticalEdge_SSE2(uint8_t*, int, int);
void DeblockHorizontalEdge_SSE2(uint8_t*, int, int);
void DeblockPicture_SSE2(uint8_t*, uint8_t*, uint8_t*, int, int, const uint8_t*);
void ConvertToYuy2_AVX2(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
void ConvertToBgr24_AVX2(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
void CombineBands_AVX2(uint8_t*, const uint8_t*, const uint8_t*, int, int, int);
void MedianDeinterlace_AVX2(uint8_t*, int, int, int);
void DeblockPicture_AVX2(uint8_t*, uint8_t*, uint8_t*, int, int, const uint8_t*);
#endif
