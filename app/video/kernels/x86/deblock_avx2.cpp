// AVX2 variant of DeblockPicture: luma edges two blocks at a time (the 16
// lines of one macroblock share its quantiser), chroma edges by the SSE2
// filters; the same edge order as the shared driver.
#include <immintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/x86/deblock_filter.h"

namespace {

inline __m256i LoadRowPair8(const uint8_t* top, const uint8_t* bottom) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), 1);
}

// Per 128-bit lane: transposes 8 rows of 8 bytes into 8 columns of 8 bytes.
void Transpose8x8(const __m256i r[8], __m256i c[8]) {
    const __m256i a01 = _mm256_unpacklo_epi8(r[0], r[1]);
    const __m256i a23 = _mm256_unpacklo_epi8(r[2], r[3]);
    const __m256i a45 = _mm256_unpacklo_epi8(r[4], r[5]);
    const __m256i a67 = _mm256_unpacklo_epi8(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi16(a01, a23);
    const __m256i b1 = _mm256_unpackhi_epi16(a01, a23);
    const __m256i b2 = _mm256_unpacklo_epi16(a45, a67);
    const __m256i b3 = _mm256_unpackhi_epi16(a45, a67);
    const __m256i c01 = _mm256_unpacklo_epi32(b0, b2);
    const __m256i c23 = _mm256_unpackhi_epi32(b0, b2);
    const __m256i c45 = _mm256_unpacklo_epi32(b1, b3);
    const __m256i c67 = _mm256_unpackhi_epi32(b1, b3);
    c[0] = c01;
    c[1] = _mm256_srli_si256(c01, 8);
    c[2] = c23;
    c[3] = _mm256_srli_si256(c23, 8);
    c[4] = c45;
    c[5] = _mm256_srli_si256(c45, 8);
    c[6] = c67;
    c[7] = _mm256_srli_si256(c67, 8);
}

inline __m256i Widen(__m256i bytes) { return _mm256_unpacklo_epi8(bytes, _mm256_setzero_si256()); }

// Vertical edge over 16 rows: lane 0 holds rows 0..7, lane 1 rows 8..15.
void VerticalEdge16(uint8_t* p, ptrdiff_t stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    __m256i left[8], right[8], cl[8], cr[8];
    for (int r = 0; r < 8; ++r) {
        const uint8_t* top = p + r * stride;
        const uint8_t* bottom = top + 8 * stride;
        left[r] = LoadRowPair8(top - 5, bottom - 5);
        right[r] = LoadRowPair8(top - 3, bottom - 3);
    }
    Transpose8x8(left, cl);
    Transpose8x8(right, cr);
    __m256i s[10];
    for (int k = 0; k < 8; ++k)
        s[k] = Widen(cl[k]);
    s[8] = Widen(cr[6]);
    s[9] = Widen(cr[7]);
    FilterLines<Avx2Ops>(s, qp);
    __m256i cols[8], rows[8];
    for (int k = 0; k < 8; ++k)
        cols[k] = _mm256_packus_epi16(s[k + 1], s[k + 1]);
    Transpose8x8(cols, rows);
    for (int r = 0; r < 8; ++r) {
        uint8_t* top = p + r * stride - 4;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(top), _mm256_castsi256_si128(rows[r]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(top + 8 * stride),
                         _mm256_extracti128_si256(rows[r], 1));
    }
}

// Horizontal edge over 16 columns.
void HorizontalEdge16(uint8_t* p, ptrdiff_t stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    __m256i s[10];
    for (int k = 0; k < 10; ++k)
        s[k] = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (k - 5) * stride)));
    FilterLines<Avx2Ops>(s, qp);
    for (int k = 1; k <= 8; ++k) {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(s[k], s[k]), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + (k - 5) * stride),
                         _mm256_castsi256_si128(packed));
    }
}

}  // namespace

void DeblockPicture_AVX2(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                         const uint8_t* quants) {
    const int mbW = width / 16;
    const int mbH = height / 16;
    if (mbW <= 0 || mbH <= 0)
        return;
    const ptrdiff_t strideY = width;
    // Luma horizontal edges, block row by block row; the two blocks of a
    // macroblock at once.
    for (int by = 1; by < 2 * mbH; ++by)
        for (int m = 0; m < mbW; ++m)
            HorizontalEdge16(y + 8 * by * strideY + 16 * m, strideY, quants[(by / 2) * mbW + m]);
    // Luma vertical edges: the two block rows of a macroblock row at once,
    // left to right as each row needs.
    for (int my = 0; my < mbH; ++my)
        for (int bx = 1; bx < 2 * mbW; ++bx)
            VerticalEdge16(y + 16 * my * strideY + 8 * bx, strideY, quants[my * mbW + bx / 2]);

    const int strideC = width / 2;
    for (int cy = 1; cy < mbH; ++cy)
        for (int cx = 0; cx < mbW; ++cx) {
            const int qp = quants[cy * mbW + cx];
            const ptrdiff_t at = static_cast<ptrdiff_t>(8 * cy) * strideC + 8 * cx;
            DeblockHorizontalEdge_SSE2(u + at, strideC, qp);
            DeblockHorizontalEdge_SSE2(v + at, strideC, qp);
        }
    for (int cy = 0; cy < mbH; ++cy)
        for (int cx = 1; cx < mbW; ++cx) {
            const int qp = quants[cy * mbW + cx];
            const ptrdiff_t at = static_cast<ptrdiff_t>(8 * cy) * strideC + 8 * cx;
            DeblockVerticalEdge_SSE2(u + at, strideC, qp);
            DeblockVerticalEdge_SSE2(v + at, strideC, qp);
        }
}
