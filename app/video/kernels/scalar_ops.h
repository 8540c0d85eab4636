// Small scalar helpers shared by the references and the SIMD tails.
// Internal linkage on purpose: the AVX2 files include this too.
#pragma once

#include <cstdint>

static inline uint8_t SaturateByte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One Bgr24 pixel from its luma and chroma samples.
static inline void StoreBgrPixel(uint8_t* out, int y, int u, int v) {
    const int vt = ((v * 205) >> 7) - 204;
    const int ut = 2 * u - 255;
    out[0] = SaturateByte(y + ut);
    out[1] = SaturateByte(((2 * y - vt) >> 1) - ((ut * 25) >> 7));
    out[2] = SaturateByte(y + vt);
}

// Band composition of outputs i0 .. i1-1 of one row (n samples per band).
static inline void CombineBandsSpan(uint8_t* dst, const uint8_t* low, const uint8_t* high, int n,
                                    int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
        const int hPrev = high[i > 0 ? i - 1 : 0];
        const int e = low[i] + 128 - ((hPrev + high[i] + 2) >> 1);
        int eNext = e;
        if (i + 1 < n)
            eNext = low[i + 1] + 128 - ((high[i] + high[i + 1] + 2) >> 1);
        const int o = (2 * high[i] - 255) + ((e + eNext + 1) >> 1);
        dst[2 * i] = SaturateByte(e);
        dst[2 * i + 1] = SaturateByte(o);
    }
}

static inline uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t lo = a < b ? a : b;
    const uint8_t hi = a < b ? b : a;
    const uint8_t m = hi < c ? hi : c;
    return lo > m ? lo : m;
}
