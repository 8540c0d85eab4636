// Choice of the JPEG encoder's kernel set.
#include "app/still/jpeg_kernels.h"

#include "platform/cpu_features.h"
#include "app/still/jpeg_fdct.h"
#include "app/still/jpeg_gather.h"
#include "app/still/jpeg_huffman.h"
#include "app/still/jpeg_quant.h"

#if defined(__x86_64__) || defined(__i386__)
#include "app/still/x86/jpeg_avx2.h"
#endif

const JPEG_KERNELS& JpegScalarKernels()
{
    static const JPEG_KERNELS k = {"scalar", JpegGatherScalar, JpegFdctScalar, JpegQuantizeScalar, JpegEncodeBlock};
    return k;
}

const JPEG_KERNELS* JpegAvx2Kernels()
{
#if defined(__x86_64__) || defined(__i386__)
    static const JPEG_KERNELS k = {"avx2", JpegGatherAvx2, JpegFdctAvx2, JpegQuantizeAvx2, JpegEncodeBlockBmi2};
    if (CpuSimdLevel() == SimdLevel::Avx2 && CpuHasBmi2Lzcnt())
        return &k;
#endif
    return nullptr;
}

const JPEG_KERNELS& JpegBestKernels()
{
    static const JPEG_KERNELS* best = [] {
        const JPEG_KERNELS* k = AllowedSimdLevel() == SimdLevel::Avx2 ? JpegAvx2Kernels() : nullptr;
        return k ? k : &JpegScalarKernels();
    }();
    return *best;
}
