// AVX2 variant of MedianDeinterlace: 32 columns per step, then 16 and 8.
#include <immintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"

namespace {

inline __m256i Median3(__m256i a, __m256i b, __m256i c) {
    return _mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(_mm256_max_epu8(a, b), c));
}

inline __m128i Median3(__m128i a, __m128i b, __m128i c) {
    return _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), c));
}

}  // namespace

void MedianDeinterlace_AVX2(uint8_t* plane, int stride, int width, int height) {
    const int w = width & ~7;
    for (int r = 1; r + 2 < height; r += 2) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(r) * stride;
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            const __m256i m =
                Median3(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + x)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), m);
        }
        if (x + 16 <= w) {
            const __m128i m = Median3(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), m);
            x += 16;
        }
        if (x < w) {
            const __m128i m = Median3(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above + x)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(below + x)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), m);
        }
    }
}
