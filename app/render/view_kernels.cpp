// The view scaler's scalar row kernels and the run-time choice.
#include "app/render/view_kernels.h"

#include <cstdlib>
#include <cstring>

#include "platform/cpu_features.h"

namespace {

// Blends each of the four 8-bit channels on its own, so no channel carries into the next. The two
// weights always sum to 128, and the +64 rounds half up. Example: channel a 0, channel b 255, f 64
// gives (0*64 + 255*64 + 64) >> 7 = 128.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        out |= ((ca * (128 - f) + cb * f + 64) >> 7) << s;
    }
    return out;
}

// Reads src[idx[i] + 1] even when the weight is 0, so every index needs one readable pixel to its
// right.
void FilterCols_C(uint32_t* dst, const uint32_t* src, const int32_t* idx, const uint16_t* frac, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = Blend(src[idx[i]], src[idx[i] + 1], frac[i]);
}

// With f 0 the blend gives a exactly, since (a*128 + 64) >> 7 = a. Copying therefore gives the
// same bytes, and skipping the copy when dst is a lets a row be interpolated in place.
void InterpolateRow_C(uint8_t* dst, const uint8_t* a, const uint8_t* b, int bytes, int f)
{
    if (f == 0) {
        if (dst != a)
            std::memcpy(dst, a, size_t(bytes));
        return;
    }
    for (int i = 0; i < bytes; ++i)
        dst[i] = uint8_t((a[i] * (128 - f) + b[i] * f + 64) >> 7);
}

void NearestCols_C(uint32_t* dst, const uint32_t* src, const int32_t* idx, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[idx[i]];
}

// Steps over whole byte pairs, so a trailing odd byte is left as it was.
void ToneRow_C(uint8_t* dst, const uint8_t* src, int n, const ADJUST_TABLES& t)
{
    for (int i = 0; i + 1 < n; i += 2) {
        dst[i] = t.luma[src[i]];
        dst[i + 1] = t.chroma[src[i + 1]];
    }
}

const VIEW_KERNEL_SET kScalar = {"c", FilterCols_C, InterpolateRow_C, NearestCols_C, ToneRow_C};
#if defined(__x86_64__) || defined(__i386__)
const VIEW_KERNEL_SET kAvx2 = {"avx2", FilterCols_AVX2, InterpolateRow_AVX2, NearestCols_AVX2, ToneRow_AVX2};
// The AVX-512 set reuses the AVX2 column and row kernels; only its tone row differs.
const VIEW_KERNEL_SET kAvx512 = {"avx512", FilterCols_AVX2, InterpolateRow_AVX2, NearestCols_AVX2, ToneRow_AVX512};

// AVX-512 with byte permutes (VBMI), and the OS saving the registers.
bool CpuHasAvx512Vbmi()
{
    // The check runs once. __builtin_cpu_init must run before __builtin_cpu_supports, which reads
    // the flags it fills in.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}
#endif

struct SETS {
    const VIEW_KERNEL_SET* sets[3] = {};
    int count = 0;
    // Sets are appended in rising capability, so the last is the best; the three slots hold
    // scalar, AVX2 and AVX-512.
    SETS()
    {
        sets[count++] = &kScalar;
#if defined(__x86_64__) || defined(__i386__)
        if (CpuSimdLevel() >= SimdLevel::Avx2)
            sets[count++] = &kAvx2;
        if (CpuHasAvx512Vbmi())
            sets[count++] = &kAvx512;
#endif
    }
};

}  // namespace

const VIEW_KERNEL_SET& ScalarViewKernels() { return kScalar; }

const VIEW_KERNEL_SET* const* SupportedViewKernelSets(int* count)
{
    static const SETS sets;
    *count = sets.count;
    return sets.sets;
}

const VIEW_KERNEL_SET& ActiveViewKernels()
{
    // Chosen once on first call; later changes to the environment have no effect.
    static const VIEW_KERNEL_SET* const active = [] {
#if defined(__x86_64__) || defined(__i386__)
        const char* cap = std::getenv("QUORVEX_CPU");
        // The AVX-512 set is chosen only while the cap variable is unset or empty, even when the
        // allowed level would permit it; any cap set to a non-empty value leaves AVX2 as the
        // highest choice.
        if (AllowedSimdLevel() >= SimdLevel::Avx2 && (!cap || !*cap) && CpuHasAvx512Vbmi())
            return &kAvx512;
        if (AllowedSimdLevel() >= SimdLevel::Avx2)
            return &kAvx2;
#endif
        return &kScalar;
    }();
    return *active;
}
