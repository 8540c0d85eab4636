// SSE2 variant of ConvertToYuy2: 32 pixels of two rows per step, the columns
// left over by the scalar reference. Any start alignment, any pitch.
#include <emmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"

void ConvertToYuy2_SSE2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                        const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int w = width & ~1;
    const int wMain = w & ~31;
    if (wMain > 0) {
        for (int k = 0; k < height / 2; ++k) {
            const uint8_t* uRow = u + static_cast<ptrdiff_t>(k) * strideUV;
            const uint8_t* vRow = v + static_cast<ptrdiff_t>(k) * strideUV;
            const uint8_t* y0 = y + static_cast<ptrdiff_t>(2 * k) * strideY;
            const uint8_t* y1 = y0 + strideY;
            uint8_t* d0 = dst + static_cast<ptrdiff_t>(2 * k) * dstPitch;
            uint8_t* d1 = d0 + dstPitch;
            for (int x = 0; x < wMain; x += 32) {
                const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(uRow + x / 2));
                const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vRow + x / 2));
                const __m128i uvLo = _mm_unpacklo_epi8(uu, vv);
                const __m128i uvHi = _mm_unpackhi_epi8(uu, vv);
                const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + x));
                const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + x + 16));
                const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + x));
                const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + x + 16));
                __m128i* o0 = reinterpret_cast<__m128i*>(d0 + 2 * x);
                __m128i* o1 = reinterpret_cast<__m128i*>(d1 + 2 * x);
                _mm_storeu_si128(o0 + 0, _mm_unpacklo_epi8(a0, uvLo));
                _mm_storeu_si128(o0 + 1, _mm_unpackhi_epi8(a0, uvLo));
                _mm_storeu_si128(o0 + 2, _mm_unpacklo_epi8(a1, uvHi));
                _mm_storeu_si128(o0 + 3, _mm_unpackhi_epi8(a1, uvHi));
                _mm_storeu_si128(o1 + 0, _mm_unpacklo_epi8(b0, uvLo));
                _mm_storeu_si128(o1 + 1, _mm_unpackhi_epi8(b0, uvLo));
                _mm_storeu_si128(o1 + 2, _mm_unpacklo_epi8(b1, uvHi));
                _mm_storeu_si128(o1 + 3, _mm_unpackhi_epi8(b1, uvHi));
            }
        }
    }
    if (w > wMain)
        ConvertToYuy2_C(dst + 2 * wMain, dstPitch, y + wMain, u + wMain / 2, v + wMain / 2,
                        strideY, strideUV, w - wMain, height);
}
