// Shared pieces of the SSSE3 and AVX2 still conversions: the byte shuffles
// and the 16.16 factors of the YUY2 conversion split for pmaddwd.
#pragma once

#include <cstdint>

// Each YUY2 factor is 65536 k + f with k small and f a 16-bit factor, so
// (65536 X + m) >> 16 = X + (m >> 16) with X = sum of k * sample and
// m = sum of f * sample:  76310 = 65536 + 10774, 132278 = 2 * 65536 + 1206,
// 104635 = 2 * 65536 - 26437, -53294 = -65536 + 12242 (-25690 fits as it is).
constexpr int16_t kYuy2LumaF = 10774;
constexpr int16_t kYuy2UbF = 1206;
constexpr int16_t kYuy2VrF = -26437;
constexpr int16_t kYuy2UgF = -25690;
constexpr int16_t kYuy2VgF = 12242;

// pshufb masks taking 16 bytes of YUY2 (8 pixels) to 16-bit (Y, U) and
// (Y, V) pairs of pixels 0..3 ([0]) or 4..7 ([1]).
struct YUY2_PAIR_MASKS {
    alignas(16) int8_t yu[2][16];
    alignas(16) int8_t yv[2][16];
};
constexpr YUY2_PAIR_MASKS MakeYuy2PairMasks()
{
    YUY2_PAIR_MASKS k{};
    for (int half = 0; half < 2; ++half)
        for (int p = 0; p < 4; ++p) {
            const int pixel = 4 * half + p;
            const int pair = 4 * (pixel / 2);  // Y0 U Y1 V
            k.yu[half][4 * p] = k.yv[half][4 * p] = static_cast<int8_t>(2 * pixel);
            k.yu[half][4 * p + 2] = static_cast<int8_t>(pair + 1);
            k.yv[half][4 * p + 2] = static_cast<int8_t>(pair + 3);
            k.yu[half][4 * p + 1] = k.yu[half][4 * p + 3] = -1;
            k.yv[half][4 * p + 1] = k.yv[half][4 * p + 3] = -1;
        }
    return k;
}
inline constexpr YUY2_PAIR_MASKS kYuy2PairMasks = MakeYuy2PairMasks();

// pshufb masks gathering channel c (0 B, 1 G, 2 R) of 16 Bgr24 pixels from
// input part 0..2 (16 bytes each): m[part][c].
struct BGR_SPLIT_MASKS {
    alignas(16) int8_t m[3][3][16];
};
constexpr BGR_SPLIT_MASKS MakeBgrSplitMasks()
{
    BGR_SPLIT_MASKS k{};
    for (int part = 0; part < 3; ++part)
        for (int c = 0; c < 3; ++c)
            for (int p = 0; p < 16; ++p) {
                const int at = 3 * p + c;
                k.m[part][c][p] = static_cast<int8_t>(at / 16 == part ? at % 16 : -1);
            }
    return k;
}
inline constexpr BGR_SPLIT_MASKS kBgrSplitMasks = MakeBgrSplitMasks();
