// The view scaler's row kernels with AVX2; bit-exact with view_kernels.cpp.
#include <immintrin.h>

#include <cstring>

#include "app/render/view_kernels.h"

namespace {

inline __m256i Pairs(const uint32_t* src, const int32_t* idx)
{
    long long p[4];
    for (int k = 0; k < 4; ++k)
        std::memcpy(&p[k], src + idx[k], 8);
    return _mm256_set_epi64x(p[3], p[2], p[1], p[0]);
}

// Four pixels: a + (((b - a) * f + 64) >> 7) per channel, as 16-bit lanes.
inline __m256i Four(const uint32_t* src, const int32_t* idx, const uint16_t* frac)
{
    static const __m256i kSpread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                                    4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i zero = _mm256_setzero_si256();
    // [a0 b0 a1 b1 | a2 b2 a3 b3] -> [a0 a1 b0 b1 | a2 a3 b2 b3]
    const __m256i p = _mm256_shuffle_epi32(Pairs(src, idx), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i a = _mm256_unpacklo_epi8(p, zero), b = _mm256_unpackhi_epi8(p, zero);
    long long f4;
    std::memcpy(&f4, frac, 8);
    const __m256i f = _mm256_shuffle_epi8(_mm256_set1_epi64x(f4), kSpread);
    const __m256i d = _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f);
    return _mm256_add_epi16(a, _mm256_srai_epi16(_mm256_add_epi16(d, _mm256_set1_epi16(64)), 7));
}

// (a*(128-f) + b*f + 64) >> 7 per byte, exactly: a and b biased to signed
// bytes, multiplied by the unsigned weights (128-f, f) in one maddubs, then
// the bias (128 * 128) and the rounding added back.
inline __m256i Weigh(__m256i weights, __m256i ab)
{
    const __m256i sum = _mm256_maddubs_epi16(weights, ab);
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128 * 128 + 64)), 7);
}

// The weight words (f << 8) | (128 - f) of eight pixels, each spread over
// its four channels in the order unpacklo/unpackhi_epi8 leave the pixels:
// lo holds pixels 0 1 | 4 5, hi 2 3 | 6 7.
inline void PixelWeights(const uint16_t* frac, __m256i* lo, __m256i* hi)
{
    static const __m256i kLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                                8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
    static const __m256i kHi = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                                12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frac));
    const __m128i w = _mm_or_si128(_mm_slli_epi16(f, 8), _mm_sub_epi16(_mm_set1_epi16(128), f));
    const __m256i both = _mm256_broadcastsi128_si256(w);
    *lo = _mm256_shuffle_epi8(both, kLo);
    *hi = _mm256_shuffle_epi8(both, kHi);
}

}  // namespace

void FilterCols_AVX2(uint32_t* dst, const uint32_t* src, const int32_t* idx, const uint16_t* frac, int n)
{
    const __m256i bias = _mm256_set1_epi8(char(0x80)), far = _mm256_set1_epi32(~7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // When the eight pairs lie within nine source pixels ending at
        // idx[i + 7] + 1 (any upscale), two loads and permutes fetch them.
        const int start = idx[i + 7] - 7;
        const __m256i vi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + i));
        const __m256i rel = _mm256_sub_epi32(vi, _mm256_set1_epi32(start));
        if (start >= 0 && _mm256_testz_si256(rel, far)) {
            const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + start));
            const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + start + 1));
            const __m256i a = _mm256_xor_si256(_mm256_permutevar8x32_epi32(wa, rel), bias);
            const __m256i b = _mm256_xor_si256(_mm256_permutevar8x32_epi32(wb, rel), bias);
            __m256i wlo, whi;
            PixelWeights(frac + i, &wlo, &whi);
            const __m256i lo = Weigh(wlo, _mm256_unpacklo_epi8(a, b)), hi = Weigh(whi, _mm256_unpackhi_epi8(a, b));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
            continue;
        }
        const __m256i lo = Four(src, idx + i, frac + i), hi = Four(src, idx + i + 4, frac + i + 4);
        // [0 1 4 5 | 2 3 6 7] -> 0..7
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    for (; i < n; ++i) {
        const uint32_t a = src[idx[i]], b = src[idx[i] + 1], f = frac[i];
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8)
            out |= ((((a >> s) & 0xFF) * (128 - f) + ((b >> s) & 0xFF) * f + 64) >> 7) << s;
        dst[i] = out;
    }
}

void InterpolateRow_AVX2(uint8_t* dst, const uint8_t* a, const uint8_t* b, int bytes, int f)
{
    if (f == 0) {
        if (dst != a)
            std::memcpy(dst, a, size_t(bytes));
        return;
    }
    const __m256i bias = _mm256_set1_epi8(char(0x80)), weights = _mm256_set1_epi16(short(f << 8 | (128 - f)));
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i va = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), bias);
        const __m256i vb = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), bias);
        const __m256i lo = Weigh(weights, _mm256_unpacklo_epi8(va, vb));
        const __m256i hi = Weigh(weights, _mm256_unpackhi_epi8(va, vb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    for (; i < bytes; ++i)
        dst[i] = uint8_t((a[i] * (128 - f) + b[i] * f + 64) >> 7);
}

void NearestCols_AVX2(uint32_t* dst, const uint32_t* src, const int32_t* idx, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i vi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), vi, 4));
    }
    for (; i < n; ++i)
        dst[i] = src[idx[i]];
}

void ToneRow_AVX2(uint8_t* dst, const uint8_t* src, int n, const ADJUST_TABLES& t)
{
    // Gathers are slow on some processors; four pair lookups per 8 bytes
    // beat them everywhere.
    const uint16_t* pairs = t.pairs;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, src + i, 8);
        const uint64_t out = uint64_t(pairs[v & 0xFFFF]) | uint64_t(pairs[(v >> 16) & 0xFFFF]) << 16 |
                             uint64_t(pairs[(v >> 32) & 0xFFFF]) << 32 | uint64_t(pairs[v >> 48]) << 48;
        std::memcpy(dst + i, &out, 8);
    }
    for (; i + 1 < n; i += 2) {
        dst[i] = t.luma[src[i]];
        dst[i + 1] = t.chroma[src[i + 1]];
    }
}
