// SSE2 variant of ConvertToYuy2: 32 pixels per step, row by row (the chroma
// row serves two rows), the columns left over by the scalar reference.
#include <emmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"

void ConvertToYuy2_SSE2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                        const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int w = width & ~1;
    const int wMain = w & ~31;
    if (wMain > 0) {
        // Row by row: fewer memory streams than a row pair at once.
        for (int row = 0; row < (height & ~1); ++row) {
            const uint8_t* uRow = u + static_cast<ptrdiff_t>(row / 2) * strideUV;
            const uint8_t* vRow = v + static_cast<ptrdiff_t>(row / 2) * strideUV;
            const uint8_t* yRow = y + static_cast<ptrdiff_t>(row) * strideY;
            uint8_t* out = dst + static_cast<ptrdiff_t>(row) * dstPitch;
            for (int x = 0; x < wMain; x += 32) {
                const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(uRow + x / 2));
                const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vRow + x / 2));
                const __m128i uvLo = _mm_unpacklo_epi8(uu, vv);
                const __m128i uvHi = _mm_unpackhi_epi8(uu, vv);
                const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow + x));
                const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow + x + 16));
                __m128i* o = reinterpret_cast<__m128i*>(out + 2 * x);
                _mm_storeu_si128(o + 0, _mm_unpacklo_epi8(a0, uvLo));
                _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(a0, uvLo));
                _mm_storeu_si128(o + 2, _mm_unpacklo_epi8(a1, uvHi));
                _mm_storeu_si128(o + 3, _mm_unpackhi_epi8(a1, uvHi));
            }
        }
    }
    if (w > wMain)
        ConvertToYuy2_C(dst + 2 * wMain, dstPitch, y + wMain, u + wMain / 2, v + wMain / 2,
                        strideY, strideUV, w - wMain, height);
}
