// The deblocking edge filter on vectors of 16-bit lanes, one line across the
// edge per lane, written once for the SSE2 and AVX2 files (Ops: Sse2Ops or
// Avx2Ops below). Internal to app/video/kernels/x86.
#pragma once

#include <immintrin.h>

namespace {

struct Sse2Ops {
    using V = __m128i;
    static V Zero() { return _mm_setzero_si128(); }
    static V Set(short v) { return _mm_set1_epi16(v); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm_max_epi16(a, b); }
    static V Less(V a, V b) { return _mm_cmplt_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    template <int n> static V Shl(V a) { return _mm_slli_epi16(a, n); }
    template <int n> static V Shr(V a) { return _mm_srli_epi16(a, n); }
    template <int n> static V Sar(V a) { return _mm_srai_epi16(a, n); }
};

#ifdef __AVX2__
struct Avx2Ops {
    using V = __m256i;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set(short v) { return _mm256_set1_epi16(v); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
    static V Less(V a, V b) { return _mm256_cmpgt_epi16(b, a); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    template <int n> static V Shl(V a) { return _mm256_slli_epi16(a, n); }
    template <int n> static V Shr(V a) { return _mm256_srli_epi16(a, n); }
    template <int n> static V Sar(V a) { return _mm256_srai_epi16(a, n); }
};
#endif

// Every quantiser above 256 passes both thresholds like 256 does.
inline int ClampQp(int qp) { return qp > 256 ? 256 : qp; }

template <typename O>
inline typename O::V Abs16(typename O::V a) { return O::Max(a, O::Sub(O::Zero(), a)); }

template <typename O>
inline typename O::V Select(typename O::V mask, typename O::V a, typename O::V b) {
    return O::Or(O::And(mask, a), O::AndNot(mask, b));  // mask ? a : b
}

// 2a - 5b + 5c - 2d
template <typename O>
inline typename O::V EdgeEnergy(typename O::V a, typename O::V b, typename O::V c, typename O::V d) {
    const typename O::V cb = O::Sub(c, b);
    return O::Add(O::Add(O::template Shl<1>(O::Sub(a, d)), O::template Shl<2>(cb)), cb);
}

// s[0..9]: the ten pixels of each line (values 0..255), qp in 1..256.
// Replaces s[1..8] with the filtered values; a later unsigned pack
// saturates the default mode's results.
template <typename O>
inline void FilterLines(typename O::V s[10], int qpValue) {
    using V = typename O::V;
    const V qp = O::Set(static_cast<short>(qpValue));
    const V two = O::Set(2);

    V flatCount = O::Zero();  // minus the count of small steps
    for (int k = 0; k < 9; ++k)
        flatCount = O::Add(flatCount, O::Less(Abs16<O>(O::Sub(s[k], s[k + 1])), two));
    const V flat = O::Less(flatCount, O::Set(-5));

    // Flat mode.
    V mx = s[1], mn = s[1];
    for (int k = 2; k <= 8; ++k) {
        mx = O::Max(mx, s[k]);
        mn = O::Min(mn, s[k]);
    }
    const V flatOn = O::And(flat, O::Less(O::Sub(mx, mn), O::Add(qp, qp)));
    const V pm = Select<O>(O::Less(Abs16<O>(O::Sub(s[0], s[1])), qp), s[0], s[1]);
    const V pM = Select<O>(O::Less(Abs16<O>(O::Sub(s[8], s[9])), qp), s[9], s[8]);
    V ext[16];  // P[-3 .. 12]
    for (int k = 0; k < 4; ++k) {
        ext[k] = pm;
        ext[12 + k] = pM;
    }
    for (int k = 1; k <= 8; ++k)
        ext[k + 3] = s[k];
    const V* P = ext + 3;
    V smooth[9];
    const V eight = O::Set(8);
    for (int n = 1; n <= 8; ++n) {
        const V twice = O::Add(O::Add(P[n - 2], P[n - 1]), O::Add(P[n + 1], P[n + 2]));
        V sum = O::Add(O::Add(P[n - 4], P[n - 3]), O::Add(P[n + 3], P[n + 4]));
        sum = O::Add(sum, O::template Shl<1>(twice));
        sum = O::Add(sum, O::template Shl<2>(P[n]));
        smooth[n] = O::template Shr<4>(O::Add(sum, eight));
    }

    // Default mode.
    const V e0 = EdgeEnergy<O>(s[3], s[4], s[5], s[6]);
    const V a0 = Abs16<O>(e0);
    const V a1 = Abs16<O>(EdgeEnergy<O>(s[1], s[2], s[3], s[4]));
    const V a2 = Abs16<O>(EdgeEnergy<O>(s[5], s[6], s[7], s[8]));
    const V defOn = O::AndNot(flat, O::Less(O::template Sar<3>(a0), qp));
    const V diff = O::Sub(a0, O::Min(a0, O::Min(a1, a2)));
    V d = O::template Sar<6>(O::Add(O::template Shl<2>(diff), diff));
    const V e0NonNeg = O::Less(O::Set(-1), e0);
    d = O::Sub(O::Xor(d, e0NonNeg), e0NonNeg);  // negated where E0 >= 0
    const V step = O::Sub(s[4], s[5]);
    const V q = O::template Sar<1>(O::Add(step, O::template Shr<15>(step)));  // toward zero
    const V zero = O::Zero();
    d = O::Min(O::Max(d, O::Min(q, zero)), O::Max(q, zero));
    const V s4 = O::Sub(s[4], d);
    const V s5 = O::Add(s[5], d);

    s[4] = Select<O>(defOn, s4, s[4]);
    s[5] = Select<O>(defOn, s5, s[5]);
    for (int n = 1; n <= 8; ++n)
        s[n] = Select<O>(flatOn, smooth[n], s[n]);
}

}  // namespace
