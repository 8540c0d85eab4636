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
    static V Abs(V a) { return _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a)); }
    // mask ? a : b
    static V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    static int Bits(V mask) { return _mm_movemask_epi8(mask); }
    static constexpr int kAll = 0xFFFF;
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
    static V Abs(V a) { return _mm256_abs_epi16(a); }
    static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static int Bits(V mask) { return _mm256_movemask_epi8(mask); }
    static constexpr int kAll = -1;
    template <int n> static V Shl(V a) { return _mm256_slli_epi16(a, n); }
    template <int n> static V Shr(V a) { return _mm256_srli_epi16(a, n); }
    template <int n> static V Sar(V a) { return _mm256_srai_epi16(a, n); }
};
#endif

// Every quantiser above 256 passes both thresholds like 256 does.
inline int ClampQp(int qp) { return qp > 256 ? 256 : qp; }

// 2a - 5b + 5c - 2d
template <typename O>
inline typename O::V EdgeEnergy(typename O::V a, typename O::V b, typename O::V c, typename O::V d) {
    const typename O::V cb = O::Sub(c, b);
    return O::Add(O::Add(O::template Shl<1>(O::Sub(a, d)), O::template Shl<2>(cb)), cb);
}

// What FilterLines changed.
enum FILTERED { FILTERED_NONE = 0, FILTERED_EDGE = 1, FILTERED_ALL = 2 };

// s[0..9]: the ten pixels of each line (values 0..255), qp in 1..256.
// Replaces s[1..8] with the filtered values (a later unsigned pack saturates
// the default mode's results). Each mode is worked out only when some lane
// takes it. Returns FILTERED_EDGE when only s[4] and s[5] may have changed.
template <typename O>
inline FILTERED FilterLines(typename O::V s[10], int qpValue) {
    using V = typename O::V;
    const V qp = O::Set(static_cast<short>(qpValue));
    const V two = O::Set(2);

    V flatCount = O::Zero();  // minus the count of small steps
    for (int k = 0; k < 9; ++k)
        flatCount = O::Add(flatCount, O::Less(O::Abs(O::Sub(s[k], s[k + 1])), two));
    const V flat = O::Less(flatCount, O::Set(-5));
    const int flatBits = O::Bits(flat);

    FILTERED result = FILTERED_NONE;
    if (flatBits != O::kAll) {
        // Default mode.
        const V e0 = EdgeEnergy<O>(s[3], s[4], s[5], s[6]);
        const V a0 = O::Abs(e0);
        const V defOn = O::AndNot(flat, O::Less(O::template Sar<3>(a0), qp));
        if (O::Bits(defOn) != 0) {
            const V a1 = O::Abs(EdgeEnergy<O>(s[1], s[2], s[3], s[4]));
            const V a2 = O::Abs(EdgeEnergy<O>(s[5], s[6], s[7], s[8]));
            const V diff = O::Sub(a0, O::Min(a0, O::Min(a1, a2)));
            V d = O::template Sar<6>(O::Add(O::template Shl<2>(diff), diff));
            const V e0NonNeg = O::Less(O::Set(-1), e0);
            d = O::Sub(O::Xor(d, e0NonNeg), e0NonNeg);  // negated where E0 >= 0
            const V step = O::Sub(s[4], s[5]);
            const V q = O::template Sar<1>(O::Add(step, O::template Shr<15>(step)));  // toward zero
            const V zero = O::Zero();
            d = O::Min(O::Max(d, O::Min(q, zero)), O::Max(q, zero));
            d = O::And(d, defOn);
            s[4] = O::Sub(s[4], d);
            s[5] = O::Add(s[5], d);
            result = FILTERED_EDGE;
        }
    }
    if (flatBits == 0)
        return result;

    // Flat mode; its lanes are not those the default mode changed.
    V mx = s[1], mn = s[1];
    for (int k = 2; k <= 8; ++k) {
        mx = O::Max(mx, s[k]);
        mn = O::Min(mn, s[k]);
    }
    const V flatOn = O::And(flat, O::Less(O::Sub(mx, mn), O::Add(qp, qp)));
    if (O::Bits(flatOn) == 0)
        return result;
    const V pm = O::Select(O::Less(O::Abs(O::Sub(s[0], s[1])), qp), s[0], s[1]);
    const V pM = O::Select(O::Less(O::Abs(O::Sub(s[8], s[9])), qp), s[9], s[8]);
    // P[-3 .. 12]: pm four times, s1 .. s8, pM four times. The taps
    // 1 1 2 2 4 2 2 1 1 are a 9-wide box, plus a 5-wide box, plus 2 P[n];
    // both boxes slide along the line.
    auto P = [&](int n) -> V { return n <= 0 ? pm : (n >= 9 ? pM : s[n]); };
    const V s123 = O::Add(O::Add(s[1], s[2]), s[3]);
    // box9(1) + box5(1) + 8 = 4 pm + s1..s5 + 2 pm + s1..s3 + 8
    V acc = O::Add(O::Add(O::template Shl<1>(s123), O::Add(s[4], s[5])),
                   O::Add(O::template Shl<1>(O::Add(O::template Shl<1>(pm), pm)), O::Set(8)));
    V smooth[9];
    for (int n = 1; n <= 8; ++n) {
        smooth[n] = O::template Shr<4>(O::Add(acc, O::Add(s[n], s[n])));
        if (n < 8)
            acc = O::Sub(O::Add(acc, O::Add(P(n + 5), P(n + 3))), O::Add(P(n - 4), P(n - 2)));
    }
    if (O::Bits(flatOn) == O::kAll) {
        for (int n = 1; n <= 8; ++n)
            s[n] = smooth[n];
    } else {
        for (int n = 1; n <= 8; ++n)
            s[n] = O::Select(flatOn, smooth[n], s[n]);
    }
    return FILTERED_ALL;
}

}  // namespace
