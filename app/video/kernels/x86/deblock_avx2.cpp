// AVX2 variant of DeblockPicture: 16 lines per filter step. Luma edges two
// blocks at a time (the 16 lines of a macroblock share its quantiser),
// chroma edges of U and V together (same place, same quantiser); the same
// edge order per plane as the shared driver.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/x86/deblock_filter.h"

namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

inline __m256i LoadRowPair8(const uint8_t* a, const uint8_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load8(a)), Load8(b), 1);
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

// Vertical edge over 16 rows: 8 rows from a (lane 0) and 8 from b (lane 1),
// both at the given stride; a and b point right of the edge.
void VerticalEdge16(uint8_t* a, uint8_t* b, ptrdiff_t stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    __m256i left[8], right[8], cl[8], cr[8];
    for (int r = 0; r < 8; ++r) {
        left[r] = LoadRowPair8(a + r * stride - 5, b + r * stride - 5);
        right[r] = LoadRowPair8(a + r * stride - 3, b + r * stride - 3);
    }
    Transpose8x8(left, cl);
    Transpose8x8(right, cr);
    __m256i s[10];
    for (int k = 0; k < 8; ++k)
        s[k] = Widen(cl[k]);
    s[8] = Widen(cr[6]);
    s[9] = Widen(cr[7]);
    const FILTERED filtered = FilterLines<Avx2Ops>(s, qp);
    if (filtered == FILTERED_NONE)
        return;
    if (filtered == FILTERED_EDGE) {
        // Only the two pixels at the edge: one 16-bit store per row.
        const __m256i pairs =
            _mm256_unpacklo_epi8(_mm256_packus_epi16(s[4], s[4]), _mm256_packus_epi16(s[5], s[5]));
        alignas(32) uint16_t w[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(w), pairs);
        for (int r = 0; r < 8; ++r) {
            std::memcpy(a + r * stride - 1, &w[r], 2);
            std::memcpy(b + r * stride - 1, &w[8 + r], 2);
        }
        return;
    }
    __m256i cols[8], rows[8];
    for (int k = 0; k < 8; ++k)
        cols[k] = _mm256_packus_epi16(s[k + 1], s[k + 1]);
    Transpose8x8(cols, rows);
    for (int r = 0; r < 8; ++r) {
        Store8(a + r * stride - 4, _mm256_castsi256_si128(rows[r]));
        Store8(b + r * stride - 4, _mm256_extracti128_si256(rows[r], 1));
    }
}

// Horizontal edge over 16 columns: lanes 0..7 from a, 8..15 from b, both at
// the given stride; a and b point below the edge.
template <bool kContiguous>
void HorizontalEdge16(uint8_t* a, uint8_t* b, ptrdiff_t stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    __m256i s[10];
    for (int k = 0; k < 10; ++k) {
        const ptrdiff_t at = (k - 5) * stride;
        const __m128i bytes = kContiguous ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at))
                                          : _mm_unpacklo_epi64(Load8(a + at), Load8(b + at));
        s[k] = _mm256_cvtepu8_epi16(bytes);
    }
    const FILTERED filtered = FilterLines<Avx2Ops>(s, qp);
    if (filtered == FILTERED_NONE)
        return;
    const int first = filtered == FILTERED_EDGE ? 4 : 1;
    const int last = filtered == FILTERED_EDGE ? 5 : 8;
    for (int k = first; k <= last; ++k) {
        const ptrdiff_t at = (k - 5) * stride;
        const __m256i packed = _mm256_packus_epi16(s[k], s[k]);  // a's bytes low, b's in lane 1
        if (kContiguous) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a + at),
                             _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
        } else {
            Store8(a + at, _mm256_castsi256_si128(packed));
            Store8(b + at, _mm256_extracti128_si256(packed, 1));
        }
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
        for (int m = 0; m < mbW; ++m) {
            uint8_t* at = y + 8 * by * strideY + 16 * m;
            HorizontalEdge16<true>(at, at + 8, strideY, quants[(by / 2) * mbW + m]);
        }
    // Luma vertical edges: the two block rows of a macroblock row at once,
    // left to right as each row needs.
    // Each edge needs the one left of it; macroblock rows do not depend on
    // each other, so a few rows go side by side and their steps overlap.
    constexpr int kRowsAtOnce = 4;
    for (int my0 = 0; my0 < mbH; my0 += kRowsAtOnce) {
        const int my1 = my0 + kRowsAtOnce < mbH ? my0 + kRowsAtOnce : mbH;
        for (int bx = 1; bx < 2 * mbW; ++bx)
            for (int my = my0; my < my1; ++my) {
                uint8_t* at = y + 16 * my * strideY + 8 * bx;
                VerticalEdge16(at, at + 8 * strideY, strideY, quants[my * mbW + bx / 2]);
            }
    }

    // Chroma: U and V are filtered alike and apart, so the same edge of both
    // planes goes in one step.
    const ptrdiff_t strideC = width / 2;
    for (int cy = 1; cy < mbH; ++cy)
        for (int cx = 0; cx < mbW; ++cx) {
            const ptrdiff_t at = 8 * cy * strideC + 8 * cx;
            HorizontalEdge16<false>(u + at, v + at, strideC, quants[cy * mbW + cx]);
        }
    for (int cy0 = 0; cy0 < mbH; cy0 += kRowsAtOnce) {
        const int cy1 = cy0 + kRowsAtOnce < mbH ? cy0 + kRowsAtOnce : mbH;
        for (int cx = 1; cx < mbW; ++cx)
            for (int cy = cy0; cy < cy1; ++cy) {
                const ptrdiff_t at = 8 * cy * strideC + 8 * cx;
                VerticalEdge16(u + at, v + at, strideC, quants[cy * mbW + cx]);
            }
    }
}
