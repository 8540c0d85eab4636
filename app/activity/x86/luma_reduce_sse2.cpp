// CellSums for cells 4 or 8 pixels wide with SSE2: 8-wide cells by
// PSADBW against zero, 4-wide ones by adding byte pairs, then word pairs.
#include <emmintrin.h>

#include "app/activity/luma_reduce.h"

void CellSums_SSE2(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint32_t* sums)
{
    if (cellWidth != 4 && cellWidth != 8) {
        CellSums_C(src, stride, rows, cells, cellWidth, sums);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i ones = _mm_set1_epi16(1);
    const int perBlock = 16 / cellWidth;  // cells in 16 bytes
    const int blocks = cells / perBlock;
    for (int b = 0; b < blocks; ++b) {
        __m128i acc = zero;
        const uint8_t* p = src + b * 16;
        for (int r = 0; r < rows; ++r) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + r * stride));
            if (cellWidth == 8) {
                acc = _mm_add_epi64(acc, _mm_sad_epu8(v, zero));
            } else {
                const __m128i pairs = _mm_add_epi16(_mm_and_si128(v, lowBytes), _mm_srli_epi16(v, 8));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, ones));
            }
        }
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
        if (cellWidth == 8) {
            sums[b * 2] = lanes[0];
            sums[b * 2 + 1] = lanes[2];
        } else {
            for (int k = 0; k < 4; ++k)
                sums[b * 4 + k] = lanes[k];
        }
    }
    const int done = blocks * perBlock;
    if (done < cells)
        CellSums_C(src + done * cellWidth, stride, rows, cells - done, cellWidth, sums + done);
}
