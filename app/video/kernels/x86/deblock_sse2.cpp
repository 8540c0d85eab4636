// SSE2 variant of the deblocking edge filters: eight lines across an edge at
// once, one per 16-bit lane, each mode worked out when some lane takes it.
// The picture driver is the shared one.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/x86/deblock_filter.h"

namespace {

// Transposes 8 rows of 8 bytes (low halves of r) into 8 vectors of 8 bytes.
void Transpose8x8(const __m128i r[8], __m128i c[8]) {
    const __m128i a01 = _mm_unpacklo_epi8(r[0], r[1]);
    const __m128i a23 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i a45 = _mm_unpacklo_epi8(r[4], r[5]);
    const __m128i a67 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a01, a23);  // columns 0..3 of rows 0..3
    const __m128i b1 = _mm_unpackhi_epi16(a01, a23);  // columns 4..7 of rows 0..3
    const __m128i b2 = _mm_unpacklo_epi16(a45, a67);
    const __m128i b3 = _mm_unpackhi_epi16(a45, a67);
    const __m128i c01 = _mm_unpacklo_epi32(b0, b2);
    const __m128i c23 = _mm_unpackhi_epi32(b0, b2);
    const __m128i c45 = _mm_unpacklo_epi32(b1, b3);
    const __m128i c67 = _mm_unpackhi_epi32(b1, b3);
    c[0] = c01;
    c[1] = _mm_srli_si128(c01, 8);
    c[2] = c23;
    c[3] = _mm_srli_si128(c23, 8);
    c[4] = c45;
    c[5] = _mm_srli_si128(c45, 8);
    c[6] = c67;
    c[7] = _mm_srli_si128(c67, 8);
}

inline __m128i Widen(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

inline __m128i LoadRow8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Word r of pairs (pixels left and right of the edge) into row r.
inline void StoreEdgePairs(uint8_t* p, ptrdiff_t stride, __m128i pairs) {
    alignas(16) uint16_t w[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(w), pairs);
    for (int r = 0; r < 8; ++r)
        std::memcpy(p + r * stride - 1, &w[r], 2);
}

}  // namespace

void DeblockHorizontalEdge_SSE2(uint8_t* p, int stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    __m128i s[10];
    for (int k = 0; k < 10; ++k)
        s[k] = Widen(LoadRow8(p + static_cast<ptrdiff_t>(k - 5) * stride));
    const FILTERED filtered = FilterLines<Sse2Ops>(s, qp);
    if (filtered == FILTERED_NONE)
        return;
    const int first = filtered == FILTERED_EDGE ? 4 : 1;
    const int last = filtered == FILTERED_EDGE ? 5 : 8;
    for (int k = first; k <= last; ++k)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + static_cast<ptrdiff_t>(k - 5) * stride),
                         _mm_packus_epi16(s[k], s[k]));
}

void DeblockVerticalEdge_SSE2(uint8_t* p, int stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    // Columns -5..2 and -3..4 of each row: s0..s7 and s2..s9, never past s9.
    __m128i left[8], right[8], cl[8], cr[8];
    for (int r = 0; r < 8; ++r) {
        const uint8_t* row = p + static_cast<ptrdiff_t>(r) * stride;
        left[r] = LoadRow8(row - 5);
        right[r] = LoadRow8(row - 3);
    }
    Transpose8x8(left, cl);
    Transpose8x8(right, cr);
    __m128i s[10];
    for (int k = 0; k < 8; ++k)
        s[k] = Widen(cl[k]);
    s[8] = Widen(cr[6]);
    s[9] = Widen(cr[7]);
    const FILTERED filtered = FilterLines<Sse2Ops>(s, qp);
    if (filtered == FILTERED_NONE)
        return;
    if (filtered == FILTERED_EDGE) {
        // Only the two pixels at the edge: one 16-bit store per row.
        const __m128i pairs = _mm_unpacklo_epi8(_mm_packus_epi16(s[4], s[4]), _mm_packus_epi16(s[5], s[5]));
        StoreEdgePairs(p, stride, pairs);
        return;
    }
    __m128i cols[8], rows[8];
    for (int k = 0; k < 8; ++k)
        cols[k] = _mm_packus_epi16(s[k + 1], s[k + 1]);
    Transpose8x8(cols, rows);
    for (int r = 0; r < 8; ++r)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + static_cast<ptrdiff_t>(r) * stride - 4),
                         rows[r]);
}

void DeblockPicture_SSE2(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                         const uint8_t* quants) {
    DeblockPictureWith(DeblockVerticalEdge_SSE2, DeblockHorizontalEdge_SSE2, y, u, v, width,
                       height, quants);
}
