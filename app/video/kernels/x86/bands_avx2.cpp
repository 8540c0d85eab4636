// AVX2 variant of CombineBands: 16 outputs per step in 16-bit lanes; the
// first output of each row and the tail are done by the scalar span.
#include <immintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

namespace {

inline __m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

void CombineBands_AVX2(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                       int dstPitch) {
    const int n = width / 2;
    if (n <= 0)
        return;
    const __m256i c128 = _mm256_set1_epi16(128);
    const __m256i c2 = _mm256_set1_epi16(2);
    const __m256i c1 = _mm256_set1_epi16(1);
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i zero = _mm256_setzero_si256();
    for (int r = 0; r < rows; ++r) {
        const uint8_t* L = low + static_cast<ptrdiff_t>(r) * n;
        const uint8_t* H = high + static_cast<ptrdiff_t>(r) * n;
        uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstPitch;
        int i = 1;
        CombineBandsSpan(d, L, H, n, 0, n < 1 ? n : 1);
        for (; i + 17 <= n; i += 16) {
            const __m256i hPrev = Load16(H + i - 1);
            const __m256i h = Load16(H + i);
            const __m256i hNext = Load16(H + i + 1);
            const __m256i e = _mm256_sub_epi16(
                _mm256_add_epi16(Load16(L + i), c128),
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hPrev, h), c2), 1));
            const __m256i eNext = _mm256_sub_epi16(
                _mm256_add_epi16(Load16(L + i + 1), c128),
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(h, hNext), c2), 1));
            const __m256i o = _mm256_add_epi16(
                _mm256_sub_epi16(_mm256_add_epi16(h, h), c255),
                _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(e, eNext), c1), 1));
            const __m256i eSat = _mm256_min_epi16(_mm256_max_epi16(e, zero), c255);
            const __m256i oSat = _mm256_min_epi16(_mm256_max_epi16(o, zero), c255);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i),
                                _mm256_or_si256(eSat, _mm256_slli_epi16(oSat, 8)));
        }
        CombineBandsSpan(d, L, H, n, i, n);
    }
}
