// CellMeans with SSE2, four cells at a time: 8-wide cells by PSADBW against
// zero, 4-wide ones by adding byte pairs into words; each block's rows are
// summed in a register, then rounded and packed to bytes.
#include <emmintrin.h>

#include <cstring>

#include "app/activity/luma_reduce.h"

namespace {

// Four 32-bit sums to their rounded means, stored as four bytes.
inline void StoreMeans(__m128i sums, __m128i half, __m128i shift, uint8_t* out)
{
    const __m128i m = _mm_srl_epi32(_mm_add_epi32(sums, half), shift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(m, m), m);
    const int four = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &four, 4);
}

}  // namespace

void CellMeans_SSE2(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint8_t* means)
{
    if (cellWidth != 4 && cellWidth != 8) {
        CellMeans_C(src, stride, rows, cells, cellWidth, means);
        return;
    }
    const int s = CellShift(cellWidth, rows);
    const __m128i shift = _mm_cvtsi32_si128(s);
    const __m128i half = _mm_set1_epi32(s > 0 ? 1 << (s - 1) : 0);
    const __m128i zero = _mm_setzero_si128();
    const int blocks = cells / 4;  // four cells each
    if (cellWidth == 8) {
        for (int b = 0; b < blocks; ++b) {
            const uint8_t* p = src + b * 32;
            __m128i lo = zero, hi = zero;  // cells 0, 1 and 2, 3 in the even 32-bit lanes
            for (int r = 0; r < rows; ++r, p += stride) {
                lo = _mm_add_epi32(lo, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
                hi = _mm_add_epi32(hi,
                                   _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero));
            }
            const __m128i mixed = _mm_or_si128(lo, _mm_slli_si128(hi, 4));  // 0, 2, 1, 3
            StoreMeans(_mm_shuffle_epi32(mixed, _MM_SHUFFLE(3, 1, 2, 0)), half, shift, means + b * 4);
        }
    } else {
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        const __m128i ones = _mm_set1_epi16(1);
        for (int b = 0; b < blocks; ++b) {
            const uint8_t* p = src + b * 16;
            __m128i pairs = zero;  // at most 16 rows of 510: no word overflows
            for (int r = 0; r < rows; ++r, p += stride) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                pairs = _mm_add_epi16(pairs, _mm_add_epi16(_mm_and_si128(v, lowBytes), _mm_srli_epi16(v, 8)));
            }
            StoreMeans(_mm_madd_epi16(pairs, ones), half, shift, means + b * 4);
        }
    }
    const int done = blocks * 4;
    if (done < cells)
        CellMeans_C(src + done * cellWidth, stride, rows, cells - done, cellWidth, means + done);
}
