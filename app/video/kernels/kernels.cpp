// The run-time choice of kernel variants and the public entry points.
// The choice is made once, on first use; QUORVEX_CPU caps it.
#include "app/video/kernels/kernels.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/video/kernels/kernel_table.h"
#include "platform/cpu_features.h"

namespace {

const VIDEO_KERNEL_SET kScalar = {
    "c", ConvertToYuy2_C, ConvertToBgr24_C, CombineBands_C, MedianDeinterlace_C,
    DeblockVerticalEdge_C, DeblockHorizontalEdge_C, DeblockPicture_C,
};

#if defined(__x86_64__) || defined(__i386__)
const VIDEO_KERNEL_SET kSse2 = {
    "sse2", ConvertToYuy2_SSE2, nullptr, CombineBands_SSE2, MedianDeinterlace_SSE2,
    DeblockVerticalEdge_SSE2, DeblockHorizontalEdge_SSE2, DeblockPicture_SSE2,
};
// Packing 3-byte pixels needs a byte shuffle.
const VIDEO_KERNEL_SET kSsse3 = {
    "ssse3", nullptr, ConvertToBgr24_SSSE3, nullptr, nullptr, nullptr, nullptr, nullptr,
};
const VIDEO_KERNEL_SET kAvx2 = {
    "avx2", ConvertToYuy2_AVX2, ConvertToBgr24_AVX2, CombineBands_AVX2, MedianDeinterlace_AVX2,
    nullptr, nullptr, DeblockPicture_AVX2,
};
#endif

struct SUPPORTED_SETS {
    const VIDEO_KERNEL_SET* sets[4] = {};
    int count = 0;
    SUPPORTED_SETS() {
        sets[count++] = &kScalar;
#if defined(__x86_64__) || defined(__i386__)
        const SimdLevel level = CpuSimdLevel();
        if (level >= SimdLevel::Sse2)
            sets[count++] = &kSse2;
        if (level >= SimdLevel::Ssse3)
            sets[count++] = &kSsse3;
        if (level >= SimdLevel::Avx2)
            sets[count++] = &kAvx2;
#endif
    }
};

const SUPPORTED_SETS& Supported() {
    static const SUPPORTED_SETS sets;
    return sets;
}

template <typename Fn>
void Take(Fn& slot, Fn candidate) {
    if (candidate)
        slot = candidate;
}

struct ACTIVE_KERNELS {
    VIDEO_KERNEL_SET table;
    std::string names;
    ACTIVE_KERNELS() : table(ChooseKernels(std::getenv("QUORVEX_CPU"))) {
        const VIDEO_KERNEL_SET& t = table;
        auto isaOf = [](const void* fn) -> const char* {
            int count = 0;
            const VIDEO_KERNEL_SET* const* sets = SupportedKernelSets(&count);
            for (int i = 0; i < count; ++i) {
                const VIDEO_KERNEL_SET& s = *sets[i];
                const void* entries[] = {
                    reinterpret_cast<const void*>(s.convertToYuy2),
                    reinterpret_cast<const void*>(s.convertToBgr24),
                    reinterpret_cast<const void*>(s.combineBands),
                    reinterpret_cast<const void*>(s.medianDeinterlace),
                    reinterpret_cast<const void*>(s.deblockVerticalEdge),
                    reinterpret_cast<const void*>(s.deblockHorizontalEdge),
                    reinterpret_cast<const void*>(s.deblockPicture),
                };
                for (const void* e : entries)
                    if (e == fn)
                        return s.isa;
            }
            return "?";
        };
        const struct { const char* name; const void* fn; } entries[] = {
            {"ConvertToYuy2", reinterpret_cast<const void*>(t.convertToYuy2)},
            {"ConvertToBgr24", reinterpret_cast<const void*>(t.convertToBgr24)},
            {"CombineBands", reinterpret_cast<const void*>(t.combineBands)},
            {"MedianDeinterlace", reinterpret_cast<const void*>(t.medianDeinterlace)},
            {"DeblockVerticalEdge", reinterpret_cast<const void*>(t.deblockVerticalEdge)},
            {"DeblockHorizontalEdge", reinterpret_cast<const void*>(t.deblockHorizontalEdge)},
            {"DeblockPicture", reinterpret_cast<const void*>(t.deblockPicture)},
        };
        for (const auto& e : entries) {
            if (!names.empty())
                names += ' ';
            names += e.name;
            names += '=';
            names += isaOf(e.fn);
        }
    }
};

const ACTIVE_KERNELS& Active() {
    static const ACTIVE_KERNELS active;
    return active;
}

}  // namespace

const VIDEO_KERNEL_SET& ScalarKernelSet() { return kScalar; }

const VIDEO_KERNEL_SET* const* SupportedKernelSets(int* count) {
    *count = Supported().count;
    return Supported().sets;
}

VIDEO_KERNEL_SET ChooseKernels(const char* cap) {
    VIDEO_KERNEL_SET t = kScalar;
    t.isa = "chosen";
    if (cap && std::strcmp(cap, "none") == 0)
        return t;
    int count = 0;
    const VIDEO_KERNEL_SET* const* sets = SupportedKernelSets(&count);
    for (int i = 1; i < count; ++i) {
        const VIDEO_KERNEL_SET& s = *sets[i];
        Take(t.convertToYuy2, s.convertToYuy2);
        Take(t.convertToBgr24, s.convertToBgr24);
        Take(t.combineBands, s.combineBands);
        Take(t.medianDeinterlace, s.medianDeinterlace);
        Take(t.deblockVerticalEdge, s.deblockVerticalEdge);
        Take(t.deblockHorizontalEdge, s.deblockHorizontalEdge);
        Take(t.deblockPicture, s.deblockPicture);
        if (cap && *cap && std::strcmp(cap, s.isa) == 0)
            break;
    }
    return t;
}

const VIDEO_KERNEL_SET& ActiveKernels() { return Active().table; }

const char* VideoKernelNames() { return Active().names.c_str(); }

void ConvertToYuy2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                   const uint8_t* v, int strideY, int strideUV, int width, int height) {
    ActiveKernels().convertToYuy2(dst, dstPitch, y, u, v, strideY, strideUV, width, height);
}

void ConvertToBgr24(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                    const uint8_t* v, int strideY, int strideUV, int width, int height) {
    ActiveKernels().convertToBgr24(dst, dstPitch, y, u, v, strideY, strideUV, width, height);
}

void CombineBands(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                  int dstPitch) {
    ActiveKernels().combineBands(dst, low, high, width, rows, dstPitch);
}

void MedianDeinterlace(uint8_t* plane, int stride, int width, int height) {
    ActiveKernels().medianDeinterlace(plane, stride, width, height);
}

void DeblockVerticalEdge(uint8_t* p, int stride, int qp) {
    ActiveKernels().deblockVerticalEdge(p, stride, qp);
}

void DeblockHorizontalEdge(uint8_t* p, int stride, int qp) {
    ActiveKernels().deblockHorizontalEdge(p, stride, qp);
}

void DeblockPicture(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                    const uint8_t* quants) {
    ActiveKernels().deblockPicture(y, u, v, width, height, quants);
}
