// SSSE3 variant of ConvertToBgr24: 16 pixels of two rows per step with the
// arithmetic in 16-bit lanes, the columns left over by the scalar reference.
#include <tmmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/x86/bgr_pack.h"

namespace {

struct CHROMA_TERMS {
    __m128i vt[2], ut[2], gc[2];  // per pixel: [0] pixels 0..7, [1] pixels 8..15
};

inline void Bgr16(uint8_t* out, const uint8_t* yRow, const CHROMA_TERMS& c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow));
    const __m128i yh[2] = {_mm_unpacklo_epi8(yy, zero), _mm_unpackhi_epi8(yy, zero)};
    __m128i r[2], g[2], b[2];
    for (int h = 0; h < 2; ++h) {
        r[h] = _mm_add_epi16(yh[h], c.vt[h]);
        b[h] = _mm_add_epi16(yh[h], c.ut[h]);
        g[h] = _mm_sub_epi16(
            _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(yh[h], yh[h]), c.vt[h]), 1), c.gc[h]);
    }
    __m128i packed[3];
    PackBgr16(_mm_packus_epi16(b[0], b[1]), _mm_packus_epi16(g[0], g[1]),
              _mm_packus_epi16(r[0], r[1]), packed);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, packed[0]);
    _mm_storeu_si128(o + 1, packed[1]);
    _mm_storeu_si128(o + 2, packed[2]);
}

}  // namespace

void ConvertToBgr24_SSSE3(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int w = width & ~1;
    const int wMain = w & ~15;
    if (wMain > 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i c205 = _mm_set1_epi16(205);
        const __m128i c204 = _mm_set1_epi16(204);
        const __m128i c255 = _mm_set1_epi16(255);
        const __m128i c25 = _mm_set1_epi16(25);
        for (int k = 0; k < height / 2; ++k) {
            const uint8_t* uRow = u + static_cast<ptrdiff_t>(k) * strideUV;
            const uint8_t* vRow = v + static_cast<ptrdiff_t>(k) * strideUV;
            const uint8_t* y0 = y + static_cast<ptrdiff_t>(2 * k) * strideY;
            uint8_t* d0 = dst + static_cast<ptrdiff_t>(2 * k) * dstPitch;
            for (int x = 0; x < wMain; x += 16) {
                const __m128i uu = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow + x / 2)), zero);
                const __m128i vv = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow + x / 2)), zero);
                const __m128i vt = _mm_sub_epi16(_mm_srli_epi16(_mm_mullo_epi16(vv, c205), 7), c204);
                const __m128i ut = _mm_sub_epi16(_mm_add_epi16(uu, uu), c255);
                const __m128i gc = _mm_srai_epi16(_mm_mullo_epi16(ut, c25), 7);
                CHROMA_TERMS c;
                c.vt[0] = _mm_unpacklo_epi16(vt, vt);
                c.vt[1] = _mm_unpackhi_epi16(vt, vt);
                c.ut[0] = _mm_unpacklo_epi16(ut, ut);
                c.ut[1] = _mm_unpackhi_epi16(ut, ut);
                c.gc[0] = _mm_unpacklo_epi16(gc, gc);
                c.gc[1] = _mm_unpackhi_epi16(gc, gc);
                Bgr16(d0 + 3 * x, y0 + x, c);
                Bgr16(d0 + dstPitch + 3 * x, y0 + strideY + x, c);
            }
        }
    }
    if (w > wMain)
        ConvertToBgr24_C(dst + 3 * wMain, dstPitch, y + wMain, u + wMain / 2, v + wMain / 2,
                         strideY, strideUV, w - wMain, height);
}
