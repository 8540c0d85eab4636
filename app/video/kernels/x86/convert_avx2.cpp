// AVX2 variants of ConvertToYuy2 (row by row, 64 pixels per step) and
// ConvertToBgr24 (row pairs, 32 pixels per step); the scalar reference does
// the columns left over.
#include <immintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/x86/bgr_pack.h"

namespace {

// One output row, 64 pixels per step, then 32; the chroma row is shared by
// two rows.
inline void Yuy2Step32(uint8_t* out, __m256i yy, __m128i uu, __m128i vv) {
    // Lane 0: chroma of pixels 0..15, lane 1: of pixels 16..31.
    const __m256i uv = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(uu, vv)),
                                               _mm_unpackhi_epi8(uu, vv), 1);
    const __m256i lo = _mm256_unpacklo_epi8(yy, uv);  // pixels 0..7 | 16..23
    const __m256i hi = _mm256_unpackhi_epi8(yy, uv);  // pixels 8..15 | 24..31
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
}

inline void Yuy2Row(uint8_t* out, const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow,
                    int wMain) {
    int x = 0;
    for (; x + 64 <= wMain; x += 64) {
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow + x));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow + x + 32));
        const __m256i uu = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(uRow + x / 2));
        const __m256i vv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vRow + x / 2));
        Yuy2Step32(out + 2 * x, y0, _mm256_castsi256_si128(uu), _mm256_castsi256_si128(vv));
        Yuy2Step32(out + 2 * x + 64, y1, _mm256_extracti128_si256(uu, 1),
                   _mm256_extracti128_si256(vv, 1));
    }
    if (x < wMain)
        Yuy2Step32(out + 2 * x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow + x)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(uRow + x / 2)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(vRow + x / 2)));
}

}  // namespace

void ConvertToYuy2_AVX2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                        const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int w = width & ~1;
    const int wMain = w & ~31;
    if (wMain > 0) {
        // Row by row: fewer memory streams than a row pair at once.
        for (int row = 0; row < (height & ~1); ++row) {
            const ptrdiff_t c = static_cast<ptrdiff_t>(row / 2) * strideUV;
            Yuy2Row(dst + static_cast<ptrdiff_t>(row) * dstPitch,
                    y + static_cast<ptrdiff_t>(row) * strideY, u + c, v + c, wMain);
        }
    }
    if (w > wMain)
        ConvertToYuy2_C(dst + 2 * wMain, dstPitch, y + wMain, u + wMain / 2, v + wMain / 2,
                        strideY, strideUV, w - wMain, height);
}

namespace {

// One row of 32 pixels from the chroma terms, each already doubled to pixel
// order as the luma unpack gives it (Lo: pixels 0..7 | 16..23, Hi: 8..15 | 24..31).
inline void Bgr32(uint8_t* out, const uint8_t* yRow, __m256i vtLo, __m256i vtHi, __m256i utLo,
                  __m256i utHi, __m256i gcLo, __m256i gcHi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i yy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yRow));
    const __m256i yLo = _mm256_unpacklo_epi8(yy, zero);
    const __m256i yHi = _mm256_unpackhi_epi8(yy, zero);
    const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(yLo, vtLo), _mm256_add_epi16(yHi, vtHi));
    const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(yLo, utLo), _mm256_add_epi16(yHi, utHi));
    const __m256i gLo = _mm256_sub_epi16(
        _mm256_srai_epi16(_mm256_sub_epi16(_mm256_add_epi16(yLo, yLo), vtLo), 1), gcLo);
    const __m256i gHi = _mm256_sub_epi16(
        _mm256_srai_epi16(_mm256_sub_epi16(_mm256_add_epi16(yHi, yHi), vtHi), 1), gcHi);
    const __m256i g = _mm256_packus_epi16(gLo, gHi);
    StoreBgr32(out, b, g, r);
}

}  // namespace

void ConvertToBgr24_AVX2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                         const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int w = width & ~1;
    const int wMain = w & ~31;
    if (wMain > 0) {
        const __m256i c205 = _mm256_set1_epi16(205);
        const __m256i c204 = _mm256_set1_epi16(204);
        const __m256i c255 = _mm256_set1_epi16(255);
        const __m256i c25 = _mm256_set1_epi16(25);
        for (int k = 0; k < height / 2; ++k) {
            const uint8_t* uRow = u + static_cast<ptrdiff_t>(k) * strideUV;
            const uint8_t* vRow = v + static_cast<ptrdiff_t>(k) * strideUV;
            const uint8_t* y0 = y + static_cast<ptrdiff_t>(2 * k) * strideY;
            uint8_t* d0 = dst + static_cast<ptrdiff_t>(2 * k) * dstPitch;
            for (int x = 0; x < wMain; x += 32) {
                const __m256i uu = _mm256_cvtepu8_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(uRow + x / 2)));
                const __m256i vv = _mm256_cvtepu8_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(vRow + x / 2)));
                const __m256i vt = _mm256_sub_epi16(
                    _mm256_srli_epi16(_mm256_mullo_epi16(vv, c205), 7), c204);
                const __m256i ut = _mm256_sub_epi16(_mm256_add_epi16(uu, uu), c255);
                const __m256i gc = _mm256_srai_epi16(_mm256_mullo_epi16(ut, c25), 7);
                // Each chroma term twice, in the order the luma unpack gives.
                const __m256i vtLo = _mm256_unpacklo_epi16(vt, vt);
                const __m256i vtHi = _mm256_unpackhi_epi16(vt, vt);
                const __m256i utLo = _mm256_unpacklo_epi16(ut, ut);
                const __m256i utHi = _mm256_unpackhi_epi16(ut, ut);
                const __m256i gcLo = _mm256_unpacklo_epi16(gc, gc);
                const __m256i gcHi = _mm256_unpackhi_epi16(gc, gc);
                Bgr32(d0 + 3 * x, y0 + x, vtLo, vtHi, utLo, utHi, gcLo, gcHi);
                Bgr32(d0 + dstPitch + 3 * x, y0 + strideY + x, vtLo, vtHi, utLo, utHi, gcLo, gcHi);
            }
        }
    }
    if (w > wMain)
        ConvertToBgr24_C(dst + 3 * wMain, dstPitch, y + wMain, u + wMain / 2, v + wMain / 2,
                         strideY, strideUV, w - wMain, height);
}
