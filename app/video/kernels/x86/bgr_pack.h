// Byte shuffles that interleave 16 B, G and R samples into 48 bytes of
// Bgr24 pixels (32 into 96 in AVX2). Internal to the SSSE3 and AVX2
// conversions here and in app/still; needs SSSE3.
#pragma once

#include <immintrin.h>

#include <cstdint>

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

#ifdef __AVX2__
// 32 pixels, b, g and r holding pixels 0..15 in lane 0 and 16..31 in lane 1:
// writes the 96 output bytes. The in-lane shuffles give t[part] = (part of
// pixels 0..15 | part of pixels 16..31).
static inline void StoreBgr32(uint8_t* out, __m256i b, __m256i g, __m256i r) {
    const __m128i m[3][3] = QV_BGR_MASKS;
    __m256i t[3];
    for (int part = 0; part < 3; ++part)
        t[part] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(b, _mm256_broadcastsi128_si256(m[part][0])),
                            _mm256_shuffle_epi8(g, _mm256_broadcastsi128_si256(m[part][1]))),
            _mm256_shuffle_epi8(r, _mm256_broadcastsi128_si256(m[part][2])));
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(t[0], t[1], 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(t[2], t[0], 0x30));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(t[1], t[2], 0x31));
}
#endif
