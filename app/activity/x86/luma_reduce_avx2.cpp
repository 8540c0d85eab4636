// CellMeans with AVX2, eight cells at a time, as the SSE2 kernel does it
// over twice the width.
#include <immintrin.h>

#include "app/activity/luma_reduce.h"

namespace {

// Eight 32-bit sums in order to their rounded means, stored as eight bytes.
inline void StoreMeans(__m256i sums, __m256i half, __m128i shift, uint8_t* out)
{
    const __m256i m = _mm256_srl_epi32(_mm256_add_epi32(sums, half), shift);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

}  // namespace

void CellMeans_AVX2(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint8_t* means)
{
    if (cellWidth != 4 && cellWidth != 8) {
        CellMeans_C(src, stride, rows, cells, cellWidth, means);
        return;
    }
    const int s = CellShift(cellWidth, rows);
    const __m128i shift = _mm_cvtsi32_si128(s);
    const __m256i half = _mm256_set1_epi32(s > 0 ? 1 << (s - 1) : 0);
    const __m256i zero = _mm256_setzero_si256();
    const int blocks = cells / 8;  // eight cells each
    if (cellWidth == 8) {
        const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        for (int b = 0; b < blocks; ++b) {
            const uint8_t* p = src + b * 64;
            __m256i lo = zero, hi = zero;  // cells 0-3 and 4-7 in the even 32-bit lanes
            for (int r = 0; r < rows; ++r, p += stride) {
                lo = _mm256_add_epi32(
                    lo, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), zero));
                hi = _mm256_add_epi32(
                    hi, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), zero));
            }
            const __m256i mixed = _mm256_or_si256(lo, _mm256_slli_epi64(hi, 32));  // 0, 4, 1, 5, 2, 6, 3, 7
            StoreMeans(_mm256_permutevar8x32_epi32(mixed, order), half, shift, means + b * 8);
        }
    } else {
        const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
        const __m256i ones = _mm256_set1_epi16(1);
        for (int b = 0; b < blocks; ++b) {
            const uint8_t* p = src + b * 32;
            __m256i pairs = zero;
            for (int r = 0; r < rows; ++r, p += stride) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
                pairs = _mm256_add_epi16(pairs,
                                         _mm256_add_epi16(_mm256_and_si256(v, lowBytes), _mm256_srli_epi16(v, 8)));
            }
            StoreMeans(_mm256_madd_epi16(pairs, ones), half, shift, means + b * 8);
        }
    }
    const int done = blocks * 8;
    if (done < cells)
        CellMeans_SSE2(src + done * cellWidth, stride, rows, cells - done, cellWidth, means + done);
}
