// AVX2 variants of the still conversions, 32 pixels a step (each 128-bit
// lane working as the SSSE3 variant does) with the scalar pieces finishing
// each row. Byte-identical to the references.
#include <immintrin.h>

#include <cstddef>

#include "app/still/still_convert.h"
#include "app/still/still_convert_kernels.h"
#include "app/still/x86/still_convert_x86.h"
#include "app/video/kernels/x86/bgr_pack.h"

namespace {

inline __m256i Mask(const int8_t* m) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}
inline __m256i Pair16(int16_t a, int16_t b) { return _mm256_set1_epi32(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)); }
// Two 16-byte pieces, at p (lane 0) and p + step (lane 1).
inline __m256i Load2(const uint8_t* p, size_t step) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + step)), 1);
}

struct YUY2_CONSTS {
    __m256i bias = Pair16(16, 128);
    __m256i fB = Pair16(kYuy2LumaF, kYuy2UbF), fR = Pair16(kYuy2LumaF, kYuy2VrF);
    __m256i fGu = Pair16(kYuy2LumaF, kYuy2UgF), fGv = Pair16(0, kYuy2VgF);
    __m256i k12 = Pair16(1, 2), k1m1 = Pair16(1, -1);
    __m256i yu[2] = {Mask(kYuy2PairMasks.yu[0]), Mask(kYuy2PairMasks.yu[1])};
    __m256i yv[2] = {Mask(kYuy2PairMasks.yv[0]), Mask(kYuy2PairMasks.yv[1])};
};

// B, G, R (32-bit) of pixels 4 half .. 4 half + 3 of each lane's 8.
inline void Yuy2Quad(const YUY2_CONSTS& k, __m256i src, int half, __m256i out[3]) {
    const __m256i yu = _mm256_sub_epi16(_mm256_shuffle_epi8(src, k.yu[half]), k.bias);
    const __m256i yv = _mm256_sub_epi16(_mm256_shuffle_epi8(src, k.yv[half]), k.bias);
    out[0] = _mm256_add_epi32(_mm256_madd_epi16(yu, k.k12), _mm256_srai_epi32(_mm256_madd_epi16(yu, k.fB), 16));
    out[1] = _mm256_add_epi32(
        _mm256_madd_epi16(yv, k.k1m1),
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yu, k.fGu), _mm256_madd_epi16(yv, k.fGv)), 16));
    out[2] = _mm256_add_epi32(_mm256_madd_epi16(yv, k.k12), _mm256_srai_epi32(_mm256_madd_epi16(yv, k.fR), 16));
}

// B, G, R of 16 pixels as 16-bit values, in order.
inline void Yuy2Sixteen(const YUY2_CONSTS& k, const uint8_t* s, __m256i out[3]) {
    const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i a[3], b[3];
    Yuy2Quad(k, src, 0, a);
    Yuy2Quad(k, src, 1, b);
    for (int c = 0; c < 3; ++c)
        out[c] = _mm256_packs_epi32(a[c], b[c]);
}

// Bytes of 32 pixels in order from two 16-pixel halves.
inline __m256i PackInOrder(__m256i lo, __m256i hi) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

}  // namespace

void Yuy2ToBgr24_AVX2(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    const YUY2_CONSTS k;
    for (int i = 0; i < h; ++i) {
        const uint8_t* s = src + static_cast<size_t>(i) * 2 * w;
        uint8_t* d = dst + static_cast<size_t>(h - 1 - i) * 3 * w;
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            __m256i lo[3], hi[3];
            Yuy2Sixteen(k, s + 2 * x, lo);
            Yuy2Sixteen(k, s + 2 * x + 32, hi);
            StoreBgr32(d + 3 * x, PackInOrder(lo[0], hi[0]), PackInOrder(lo[1], hi[1]), PackInOrder(lo[2], hi[2]));
        }
        Yuy2RowToBgr24_C(s + 2 * x, d + 3 * x, w - x);
    }
}

namespace {

struct PLANAR_CONSTS {
    __m256i split[3][3];
    __m256i c66 = _mm256_set1_epi16(66), c129 = _mm256_set1_epi16(129), c25 = _mm256_set1_epi16(25);
    __m256i c112 = _mm256_set1_epi16(112), cm37 = _mm256_set1_epi16(-37), cm73 = _mm256_set1_epi16(-73);
    __m256i cm93 = _mm256_set1_epi16(-93), cm17 = _mm256_set1_epi16(-17), c16 = _mm256_set1_epi16(16);
    __m256i c514 = _mm256_set1_epi16(514);  // 4 * 128 + 2
    PLANAR_CONSTS() {
        for (int part = 0; part < 3; ++part)
            for (int c = 0; c < 3; ++c)
                split[part][c] = Mask(kBgrSplitMasks.m[part][c]);
    }
};

// 32 pixels of one row (lane 0 pixels 0..15, lane 1 16..31): writes their Y
// and returns the pair sums of ((...) >> 8) for U and V, 16 of each in order.
inline void PlanarRow32(const PLANAR_CONSTS& k, const uint8_t* s, uint8_t* yOut, __m256i* uSum, __m256i* vSum) {
    const __m256i in[3] = {Load2(s, 48), Load2(s + 16, 48), Load2(s + 32, 48)};
    __m256i ch[3];
    for (int c = 0; c < 3; ++c)
        ch[c] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(in[0], k.split[0][c]), _mm256_shuffle_epi8(in[1], k.split[1][c])),
            _mm256_shuffle_epi8(in[2], k.split[2][c]));
    const __m256i zero = _mm256_setzero_si256();
    __m256i y[2], u[2], v[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i b = half ? _mm256_unpackhi_epi8(ch[0], zero) : _mm256_unpacklo_epi8(ch[0], zero);
        const __m256i g = half ? _mm256_unpackhi_epi8(ch[1], zero) : _mm256_unpacklo_epi8(ch[1], zero);
        const __m256i r = half ? _mm256_unpackhi_epi8(ch[2], zero) : _mm256_unpacklo_epi8(ch[2], zero);
        const __m256i ys = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(r, k.c66), _mm256_mullo_epi16(g, k.c129)), _mm256_mullo_epi16(b, k.c25));
        y[half] = _mm256_add_epi16(_mm256_srli_epi16(ys, 8), k.c16);
        u[half] = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(b, k.c112), _mm256_mullo_epi16(r, k.cm37)),
                             _mm256_mullo_epi16(g, k.cm73)), 8);
        v[half] = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, k.c112), _mm256_mullo_epi16(g, k.cm93)),
                             _mm256_mullo_epi16(b, k.cm17)), 8);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(yOut), _mm256_packus_epi16(y[0], y[1]));
    *uSum = _mm256_hadd_epi16(u[0], u[1]);
    *vSum = _mm256_hadd_epi16(v[0], v[1]);
}

inline void StoreChroma(const PLANAR_CONSTS& k, uint8_t* out, __m256i top, __m256i bottom) {
    const __m256i s = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(top, bottom), k.c514), 2);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(s, s), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

}  // namespace

void Bgr24ToPlanar420_AVX2(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    const PLANAR_CONSTS k;
    for (int j = 0; j < h / 2; ++j) {
        const PLANAR420_ROW_PAIR r = Planar420RowPair(src, dst, w, h, j);
        int x = 0;
        for (; x + 32 <= 2 * r.cw; x += 32) {
            __m256i u0, v0, u1, v1;
            PlanarRow32(k, r.s0 + 3 * x, r.y0 + x, &u0, &v0);
            PlanarRow32(k, r.s1 + 3 * x, r.y1 + x, &u1, &v1);
            StoreChroma(k, r.u + x / 2, u0, u1);
            StoreChroma(k, r.v + x / 2, v0, v1);
        }
        Bgr24RowPairToPlanar420_C(r.s0 + 3 * x, r.s1 + 3 * x, r.y0 + x, r.y1 + x, r.u + x / 2, r.v + x / 2,
                                  r.cw - x / 2);
    }
}
