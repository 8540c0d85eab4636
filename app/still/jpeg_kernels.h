// The JPEG encoder's per-block kernels as one table: the scalar reference,
// and the best SIMD set the CPU has, chosen once. QUORVEX_CPU=none forces the
// scalar set.
#pragma once

#include <cstdint>

struct JPEG_SOURCE;
struct JPEG_QUANT_TABLE;
struct JPEG_HUFF_CODES;
struct CJpegBitWriter;

struct JPEG_KERNELS {
    const char* name;
    // Interior macroblocks only (the whole 16x16 area inside the picture);
    // edge macroblocks always take JpegGatherScalar.
    void (*gather)(const JPEG_SOURCE& src, int mbx, int mby, int16_t blocks[6][64]);
    void (*fdct)(int16_t block[64]);
    // Returns the mask of non-zero results (bit k for zig-zag index k).
    uint64_t (*quantize)(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64]);
    void (*encodeBlock)(const int16_t zz[64], uint64_t nonZero, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                        const JPEG_HUFF_CODES& ac, CJpegBitWriter* out);
};

const JPEG_KERNELS& JpegScalarKernels();
// nullptr when the CPU lacks AVX2, BMI2 or LZCNT (or the build has no x86 variant).
const JPEG_KERNELS* JpegAvx2Kernels();
// The set Encode uses: chosen on first call.
const JPEG_KERNELS& JpegBestKernels();
