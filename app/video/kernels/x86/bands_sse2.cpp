// SSE2 variant of CombineBands: 8 outputs per step in 16-bit lanes; the
// first output of each row (H[-1] = H[0]) and the tail (E[n] = E[n-1]) are
// done by the scalar span.
#include <emmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

namespace {

inline __m128i Load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

}  // namespace

void CombineBands_SSE2(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                       int dstPitch) {
    const int n = width / 2;
    if (n <= 0)
        return;
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c2 = _mm_set1_epi16(2);
    const __m128i c1 = _mm_set1_epi16(1);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < rows; ++r) {
        const uint8_t* L = low + static_cast<ptrdiff_t>(r) * n;
        const uint8_t* H = high + static_cast<ptrdiff_t>(r) * n;
        uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstPitch;
        // Output i reads L[i+1] and H[i-1 .. i+1].
        int i = 1;
        CombineBandsSpan(d, L, H, n, 0, n < 1 ? n : 1);
        for (; i + 9 <= n; i += 8) {
            const __m128i hPrev = Load8(H + i - 1);
            const __m128i h = Load8(H + i);
            const __m128i hNext = Load8(H + i + 1);
            const __m128i e = _mm_sub_epi16(
                _mm_add_epi16(Load8(L + i), c128),
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hPrev, h), c2), 1));
            const __m128i eNext = _mm_sub_epi16(
                _mm_add_epi16(Load8(L + i + 1), c128),
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(h, hNext), c2), 1));
            const __m128i o = _mm_add_epi16(
                _mm_sub_epi16(_mm_add_epi16(h, h), c255),
                _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(e, eNext), c1), 1));
            // E saturated in the low byte, O in the high byte: the output pair.
            const __m128i eSat = _mm_min_epi16(_mm_max_epi16(e, zero), c255);
            const __m128i oSat = _mm_min_epi16(_mm_max_epi16(o, zero), c255);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i),
                             _mm_or_si128(eSat, _mm_slli_epi16(oSat, 8)));
        }
        CombineBandsSpan(d, L, H, n, i, n);
    }
}
