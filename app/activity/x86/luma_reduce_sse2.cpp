// CellSums for cells 4 or 8 pixels wide with SSE2: 8-wide cells by
// PSADBW against zero, 4-wide ones by adding byte pairs, then word pairs.
// Rows are read in order, one accumulator per 16 bytes across.
#include <emmintrin.h>

#include <algorithm>

#include "app/activity/luma_reduce.h"

namespace {

constexpr int kChunk = 64;  // 16-byte blocks summed at once (1 KiB across)

}  // namespace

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
    __m128i acc[kChunk];
    for (int b0 = 0; b0 < blocks; b0 += kChunk) {
        const int n = std::min(kChunk, blocks - b0);
        for (int k = 0; k < n; ++k)
            acc[k] = zero;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* p = src + r * stride + b0 * 16;
            if (cellWidth == 8) {
                for (int k = 0; k < n; ++k) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 16));
                    acc[k] = _mm_add_epi64(acc[k], _mm_sad_epu8(v, zero));
                }
            } else {
                for (int k = 0; k < n; ++k) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 16));
                    const __m128i pairs = _mm_add_epi16(_mm_and_si128(v, lowBytes), _mm_srli_epi16(v, 8));
                    acc[k] = _mm_add_epi32(acc[k], _mm_madd_epi16(pairs, ones));
                }
            }
        }
        for (int k = 0; k < n; ++k) {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc[k]);
            uint32_t* out = sums + (b0 + k) * perBlock;
            if (cellWidth == 8) {
                out[0] = lanes[0];
                out[1] = lanes[2];
            } else {
                out[0] = lanes[0], out[1] = lanes[1], out[2] = lanes[2], out[3] = lanes[3];
            }
        }
    }
    const int done = blocks * perBlock;
    if (done < cells)
        CellSums_C(src + done * cellWidth, stride, rows, cells - done, cellWidth, sums + done);
}
