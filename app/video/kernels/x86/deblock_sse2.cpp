// SSE2 variant of the deblocking edge filters: eight lines across an edge at
// once, one per 16-bit lane, both modes computed and chosen per lane.
// The picture driver is the shared one.
#include <emmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"

namespace {

inline __m128i Abs16(__m128i a) { return _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a)); }

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {  // mask ? a : b
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// s[0..9]: the ten pixels of eight lines, 16-bit lanes. Replaces s[1..8]
// with the filtered values (unsaturated only where packus saturates later).
void FilterLines(__m128i s[10], int qpValue) {
    const __m128i qp = _mm_set1_epi16(static_cast<short>(qpValue));
    const __m128i two = _mm_set1_epi16(2);

    __m128i flatCount = _mm_setzero_si128();  // minus the count
    for (int k = 0; k < 9; ++k)
        flatCount = _mm_add_epi16(flatCount, _mm_cmplt_epi16(Abs16(_mm_sub_epi16(s[k], s[k + 1])), two));
    const __m128i flat = _mm_cmplt_epi16(flatCount, _mm_set1_epi16(-5));

    // Flat mode.
    __m128i mx = s[1], mn = s[1];
    for (int k = 2; k <= 8; ++k) {
        mx = _mm_max_epi16(mx, s[k]);
        mn = _mm_min_epi16(mn, s[k]);
    }
    const __m128i flatOn =
        _mm_and_si128(flat, _mm_cmplt_epi16(_mm_sub_epi16(mx, mn), _mm_add_epi16(qp, qp)));
    const __m128i pm = Select(_mm_cmplt_epi16(Abs16(_mm_sub_epi16(s[0], s[1])), qp), s[0], s[1]);
    const __m128i pM = Select(_mm_cmplt_epi16(Abs16(_mm_sub_epi16(s[8], s[9])), qp), s[9], s[8]);
    __m128i ext[16];  // P[-3 .. 12]
    for (int k = 0; k < 4; ++k) {
        ext[k] = pm;
        ext[12 + k] = pM;
    }
    for (int k = 1; k <= 8; ++k)
        ext[k + 3] = s[k];
    const __m128i* P = ext + 3;
    __m128i smooth[9];
    for (int n = 1; n <= 8; ++n) {
        __m128i twice = _mm_add_epi16(_mm_add_epi16(P[n - 2], P[n - 1]), _mm_add_epi16(P[n + 1], P[n + 2]));
        __m128i sum = _mm_add_epi16(_mm_add_epi16(P[n - 4], P[n - 3]), _mm_add_epi16(P[n + 3], P[n + 4]));
        sum = _mm_add_epi16(sum, _mm_slli_epi16(twice, 1));
        sum = _mm_add_epi16(sum, _mm_slli_epi16(P[n], 2));
        smooth[n] = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(8)), 4);
    }

    // Default mode.
    auto edgeEnergy = [](__m128i a, __m128i b, __m128i c, __m128i d) {
        // 2a - 5b + 5c - 2d
        const __m128i cb = _mm_sub_epi16(c, b);
        const __m128i ad = _mm_sub_epi16(a, d);
        return _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(ad, 1), _mm_slli_epi16(cb, 2)), cb);
    };
    const __m128i e0 = edgeEnergy(s[3], s[4], s[5], s[6]);
    const __m128i a0 = Abs16(e0);
    const __m128i a1 = Abs16(edgeEnergy(s[1], s[2], s[3], s[4]));
    const __m128i a2 = Abs16(edgeEnergy(s[5], s[6], s[7], s[8]));
    const __m128i defOn = _mm_andnot_si128(flat, _mm_cmplt_epi16(_mm_srai_epi16(a0, 3), qp));
    const __m128i diff = _mm_sub_epi16(a0, _mm_min_epi16(a0, _mm_min_epi16(a1, a2)));
    __m128i d = _mm_srai_epi16(_mm_add_epi16(_mm_slli_epi16(diff, 2), diff), 6);
    const __m128i e0NonNeg = _mm_cmpgt_epi16(e0, _mm_set1_epi16(-1));
    d = _mm_sub_epi16(_mm_xor_si128(d, e0NonNeg), e0NonNeg);
    const __m128i step = _mm_sub_epi16(s[4], s[5]);
    const __m128i q = _mm_srai_epi16(_mm_add_epi16(step, _mm_srli_epi16(step, 15)), 1);
    const __m128i zero = _mm_setzero_si128();
    d = _mm_min_epi16(_mm_max_epi16(d, _mm_min_epi16(q, zero)), _mm_max_epi16(q, zero));
    const __m128i s4 = _mm_sub_epi16(s[4], d);
    const __m128i s5 = _mm_add_epi16(s[5], d);

    for (int n = 1; n <= 8; ++n) {
        __m128i out = s[n];
        if (n == 4)
            out = Select(defOn, s4, out);
        if (n == 5)
            out = Select(defOn, s5, out);
        s[n] = Select(flatOn, smooth[n], out);
    }
}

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

// Every quantiser above 256 passes both thresholds like 256 does.
inline int ClampQp(int qp) { return qp > 256 ? 256 : qp; }

}  // namespace

void DeblockHorizontalEdge_SSE2(uint8_t* p, int stride, int qp) {
    if (qp <= 0)
        return;
    qp = ClampQp(qp);
    __m128i s[10];
    for (int k = 0; k < 10; ++k)
        s[k] = Widen(LoadRow8(p + static_cast<ptrdiff_t>(k - 5) * stride));
    FilterLines(s, qp);
    for (int k = 1; k <= 8; ++k)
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
    FilterLines(s, qp);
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
