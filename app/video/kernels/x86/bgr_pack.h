// Byte shuffles that interleave 16 B, G and R samples into 48 bytes of
// Bgr24 pixels. Internal to the SSSE3 and AVX2 conversions; needs SSSE3.
#pragma once

#include <immintrin.h>

// kBgrMask[part][channel]: where channel's bytes go in output part 0..2.
#define QV_BGR_MASKS                                                                           \
    {                                                                                          \
        {_mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),              \
         _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1),             \
         _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1)},            \
        {_mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),            \
         _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10),             \
         _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1)},            \
        {_mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1),        \
         _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1),        \
         _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15)},       \
    }

// 16 pixels: out[0..2] are the 48 output bytes in order.
static inline void PackBgr16(__m128i b, __m128i g, __m128i r, __m128i out[3]) {
    const __m128i m[3][3] = QV_BGR_MASKS;
    for (int part = 0; part < 3; ++part)
        out[part] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, m[part][0]),
                                              _mm_shuffle_epi8(g, m[part][1])),
                                 _mm_shuffle_epi8(r, m[part][2]));
}
