// SSE2 variant of MedianDeinterlace: 16 columns per step, a last 8 when the
// treated width (a multiple of 8) leaves them.
#include <emmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"

namespace {

inline __m128i Median3(__m128i a, __m128i b, __m128i c) {
    return _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), c));
}

}  // namespace

void MedianDeinterlace_SSE2(uint8_t* plane, int stride, int width, int height) {
    const int w = width & ~7;
    for (int r = 1; r + 2 < height; r += 2) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(r) * stride;
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        int x = 0;
        for (; x + 16 <= w; x += 16) {
            const __m128i m = Median3(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), m);
        }
        if (x < w) {
            const __m128i m = Median3(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above + x)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(below + x)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), m);
        }
    }
}
