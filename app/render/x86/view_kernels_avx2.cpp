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

}  // namespace

void FilterCols_AVX2(uint32_t* dst, const uint32_t* src, const int32_t* idx, const uint16_t* frac, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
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
    const __m256i zero = _mm256_setzero_si256(), wf = _mm256_set1_epi16(short(f)),
                  round = _mm256_set1_epi16(64);
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i alo = _mm256_unpacklo_epi8(va, zero), ahi = _mm256_unpackhi_epi8(va, zero);
        const __m256i blo = _mm256_unpacklo_epi8(vb, zero), bhi = _mm256_unpackhi_epi8(vb, zero);
        const __m256i lo = _mm256_add_epi16(
            alo, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(blo, alo), wf), round), 7));
        const __m256i hi = _mm256_add_epi16(
            ahi, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(bhi, ahi), wf), round), 7));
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

void ToneRow_AVX2(uint8_t* dst, const uint8_t* src, int n, const int32_t* table)
{
    // Luma bytes index the first 256 entries, chroma bytes the next.
    const __m256i parity = _mm256_setr_epi32(0, 256, 0, 256, 0, 256, 0, 256);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m256i lo = _mm256_add_epi32(_mm256_cvtepu8_epi32(in), parity);
        const __m256i hi = _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(in, 8)), parity);
        const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), lo, 4);
        const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), hi, 4);
        // 16 x 32 bits -> 16 bytes, in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
    }
    for (; i + 1 < n; i += 2) {
        dst[i] = uint8_t(table[src[i]]);
        dst[i + 1] = uint8_t(table[256 + src[i + 1]]);
    }
}
