// DCT stage of the JPEG encoder (scalar reference). The row pass keeps four
// fraction bits; intermediate values are stored as 16-bit numbers.
#include "app/still/jpeg_fdct.h"

#include "app/still/jpeg_fdct_constants.h"

namespace {

template <int Shift0, int ShiftRot, bool RowPass>
inline void Pass(int16_t* p, int step)
{
    const int32_t x0 = p[0 * step], x1 = p[1 * step], x2 = p[2 * step], x3 = p[3 * step];
    const int32_t x4 = p[4 * step], x5 = p[5 * step], x6 = p[6 * step], x7 = p[7 * step];
    const int32_t tmp0 = x0 + x7, tmp7 = x0 - x7;
    const int32_t tmp1 = x1 + x6, tmp6 = x1 - x6;
    const int32_t tmp2 = x2 + x5, tmp5 = x2 - x5;
    const int32_t tmp3 = x3 + x4, tmp4 = x3 - x4;

    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    if (RowPass) {
        p[0 * step] = static_cast<int16_t>((tmp10 + tmp11) * (1 << Shift0));
        p[4 * step] = static_cast<int16_t>((tmp10 - tmp11) * (1 << Shift0));
    } else {
        p[0 * step] = static_cast<int16_t>((tmp10 + tmp11 + (1 << (Shift0 - 1))) >> Shift0);
        p[4 * step] = static_cast<int16_t>((tmp10 - tmp11 + (1 << (Shift0 - 1))) >> Shift0);
    }
    constexpr int32_t kRound = 1 << (ShiftRot - 1);

    int32_t z1 = (tmp12 + tmp13) * FIX_0_541196100;
    p[2 * step] = static_cast<int16_t>((z1 + tmp13 * FIX_0_765366865 + kRound) >> ShiftRot);
    p[6 * step] = static_cast<int16_t>((z1 - tmp12 * FIX_1_847759065 + kRound) >> ShiftRot);

    z1 = tmp4 + tmp7;
    int32_t z2 = tmp5 + tmp6;
    int32_t z3 = tmp4 + tmp6;
    int32_t z4 = tmp5 + tmp7;
    const int32_t z5 = (z3 + z4) * FIX_1_175875602;

    const int32_t t4 = tmp4 * FIX_0_298631336;
    const int32_t t5 = tmp5 * FIX_2_053119869;
    const int32_t t6 = tmp6 * FIX_3_072711026;
    const int32_t t7 = tmp7 * FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;

    p[7 * step] = static_cast<int16_t>((t4 + z1 + z3 + kRound) >> ShiftRot);
    p[5 * step] = static_cast<int16_t>((t5 + z2 + z4 + kRound) >> ShiftRot);
    p[3 * step] = static_cast<int16_t>((t6 + z2 + z3 + kRound) >> ShiftRot);
    p[1 * step] = static_cast<int16_t>((t7 + z1 + z4 + kRound) >> ShiftRot);
}

}  // namespace

void JpegFdctScalar(int16_t block[64])
{
    for (int r = 0; r < 8; ++r)
        Pass<kFdctPass1Bits, kFdctConstBits - kFdctPass1Bits, true>(block + 8 * r, 1);
    for (int c = 0; c < 8; ++c)
        Pass<kFdctPass1Bits, kFdctConstBits + kFdctPass1Bits, false>(block + c, 8);
}
