// Accurate integer forward DCT, AVX2: each pass works on eight rows (or
// columns) at once in 32-bit lanes with the scalar code's exact arithmetic;
// 16-bit transposes move between the passes.
#include <immintrin.h>

#include "app/still/jpeg_fdct_constants.h"
#include "app/still/x86/jpeg_avx2.h"

namespace {

// In: r[i] = row i (8 x 16-bit). Out: r[i] = column i.
inline void Transpose8x8(__m128i r[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

inline __m256i Mul(__m256i a, int32_t c) { return _mm256_mullo_epi32(a, _mm256_set1_epi32(c)); }

// Keeps the low 16 bits of each 32-bit lane, as the scalar store does.
inline __m128i Narrow(__m256i v)
{
    const __m256i s = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
    const __m256i p = _mm256_packs_epi32(s, s);  // lanes 0-3 | 4-7 per half
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(p, 0x08));
}

// One pass over eight vectors x[i] (x[i] holds input i of eight 1-D DCTs).
template <bool RowPass>
inline void Pass(__m128i io[8])
{
    constexpr int kShift0 = kFdctPass1Bits;
    constexpr int kShiftRot = RowPass ? kFdctConstBits - kFdctPass1Bits : kFdctConstBits + kFdctPass1Bits;
    __m256i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = _mm256_cvtepi16_epi32(io[i]);
    const __m256i tmp0 = _mm256_add_epi32(x[0], x[7]), tmp7 = _mm256_sub_epi32(x[0], x[7]);
    const __m256i tmp1 = _mm256_add_epi32(x[1], x[6]), tmp6 = _mm256_sub_epi32(x[1], x[6]);
    const __m256i tmp2 = _mm256_add_epi32(x[2], x[5]), tmp5 = _mm256_sub_epi32(x[2], x[5]);
    const __m256i tmp3 = _mm256_add_epi32(x[3], x[4]), tmp4 = _mm256_sub_epi32(x[3], x[4]);
    const __m256i tmp10 = _mm256_add_epi32(tmp0, tmp3), tmp13 = _mm256_sub_epi32(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi32(tmp1, tmp2), tmp12 = _mm256_sub_epi32(tmp1, tmp2);

    const __m256i sum = _mm256_add_epi32(tmp10, tmp11), dif = _mm256_sub_epi32(tmp10, tmp11);
    if (RowPass) {
        io[0] = Narrow(_mm256_slli_epi32(sum, kShift0));
        io[4] = Narrow(_mm256_slli_epi32(dif, kShift0));
    } else {
        const __m256i r0 = _mm256_set1_epi32(1 << (kShift0 - 1));
        io[0] = Narrow(_mm256_srai_epi32(_mm256_add_epi32(sum, r0), kShift0));
        io[4] = Narrow(_mm256_srai_epi32(_mm256_add_epi32(dif, r0), kShift0));
    }
    const __m256i round = _mm256_set1_epi32(1 << (kShiftRot - 1));
    auto out = [&](__m256i v) { return Narrow(_mm256_srai_epi32(_mm256_add_epi32(v, round), kShiftRot)); };

    __m256i z1 = Mul(_mm256_add_epi32(tmp12, tmp13), FIX_0_541196100);
    io[2] = out(_mm256_add_epi32(z1, Mul(tmp13, FIX_0_765366865)));
    io[6] = out(_mm256_sub_epi32(z1, Mul(tmp12, FIX_1_847759065)));

    z1 = _mm256_add_epi32(tmp4, tmp7);
    __m256i z2 = _mm256_add_epi32(tmp5, tmp6);
    __m256i z3 = _mm256_add_epi32(tmp4, tmp6);
    __m256i z4 = _mm256_add_epi32(tmp5, tmp7);
    const __m256i z5 = Mul(_mm256_add_epi32(z3, z4), FIX_1_175875602);
    const __m256i t4 = Mul(tmp4, FIX_0_298631336);
    const __m256i t5 = Mul(tmp5, FIX_2_053119869);
    const __m256i t6 = Mul(tmp6, FIX_3_072711026);
    const __m256i t7 = Mul(tmp7, FIX_1_501321110);
    z1 = Mul(z1, -FIX_0_899976223);
    z2 = Mul(z2, -FIX_2_562915447);
    z3 = _mm256_add_epi32(Mul(z3, -FIX_1_961570560), z5);
    z4 = _mm256_add_epi32(Mul(z4, -FIX_0_390180644), z5);
    io[7] = out(_mm256_add_epi32(_mm256_add_epi32(t4, z1), z3));
    io[5] = out(_mm256_add_epi32(_mm256_add_epi32(t5, z2), z4));
    io[3] = out(_mm256_add_epi32(_mm256_add_epi32(t6, z2), z3));
    io[1] = out(_mm256_add_epi32(_mm256_add_epi32(t7, z1), z4));
}

}  // namespace

void JpegFdctAvx2(int16_t block[64])
{
    __m128i v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    Transpose8x8(v);   // v[i] = column i: input i of the eight row DCTs
    Pass<true>(v);     // v[k] = output k of each row
    Transpose8x8(v);   // v[r] = row r of the row-pass result
    Pass<false>(v);    // v[u] = output u of each column: row u of the result
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), v[i]);
}
