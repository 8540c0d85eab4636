// SSSE3 variants of the still conversions, 16 pixels a step with the
// scalar pieces finishing each row. Byte-identical to the references.
#include <tmmintrin.h>

#include <cstddef>

#include "app/still/still_convert.h"
#include "app/still/still_convert_kernels.h"
#include "app/still/x86/still_convert_x86.h"
#include "app/video/kernels/x86/bgr_pack.h"

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i Mask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

struct YUY2_CONSTS {
    __m128i bias = _mm_setr_epi16(16, 128, 16, 128, 16, 128, 16, 128);
    __m128i fB = _mm_setr_epi16(kYuy2LumaF, kYuy2UbF, kYuy2LumaF, kYuy2UbF, kYuy2LumaF, kYuy2UbF, kYuy2LumaF, kYuy2UbF);
    __m128i fR = _mm_setr_epi16(kYuy2LumaF, kYuy2VrF, kYuy2LumaF, kYuy2VrF, kYuy2LumaF, kYuy2VrF, kYuy2LumaF, kYuy2VrF);
    __m128i fGu = _mm_setr_epi16(kYuy2LumaF, kYuy2UgF, kYuy2LumaF, kYuy2UgF, kYuy2LumaF, kYuy2UgF, kYuy2LumaF, kYuy2UgF);
    __m128i fGv = _mm_setr_epi16(0, kYuy2VgF, 0, kYuy2VgF, 0, kYuy2VgF, 0, kYuy2VgF);
    __m128i k12 = _mm_setr_epi16(1, 2, 1, 2, 1, 2, 1, 2);
    __m128i k1m1 = _mm_setr_epi16(1, -1, 1, -1, 1, -1, 1, -1);
    __m128i yu[2] = {Mask(kYuy2PairMasks.yu[0]), Mask(kYuy2PairMasks.yu[1])};
    __m128i yv[2] = {Mask(kYuy2PairMasks.yv[0]), Mask(kYuy2PairMasks.yv[1])};
};

// B, G and R (32-bit) of pixels 4 half .. 4 half + 3 of the 8 in src.
inline void Yuy2Quad(const YUY2_CONSTS& k, __m128i src, int half, __m128i out[3]) {
    // (Y - 16, U - 128) and (Y - 16, V - 128) per pixel.
    const __m128i yu = _mm_sub_epi16(_mm_shuffle_epi8(src, k.yu[half]), k.bias);
    const __m128i yv = _mm_sub_epi16(_mm_shuffle_epi8(src, k.yv[half]), k.bias);
    out[0] = _mm_add_epi32(_mm_madd_epi16(yu, k.k12), _mm_srai_epi32(_mm_madd_epi16(yu, k.fB), 16));
    out[1] = _mm_add_epi32(_mm_madd_epi16(yv, k.k1m1),
                           _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, k.fGu), _mm_madd_epi16(yv, k.fGv)), 16));
    out[2] = _mm_add_epi32(_mm_madd_epi16(yv, k.k12), _mm_srai_epi32(_mm_madd_epi16(yv, k.fR), 16));
}

// B, G, R of 8 pixels as 16-bit values.
inline void Yuy2Eight(const YUY2_CONSTS& k, const uint8_t* s, __m128i out[3]) {
    const __m128i src = Load(s);
    __m128i a[3], b[3];
    Yuy2Quad(k, src, 0, a);
    Yuy2Quad(k, src, 1, b);
    for (int c = 0; c < 3; ++c)
        out[c] = _mm_packs_epi32(a[c], b[c]);
}

}  // namespace

void Yuy2ToBgr24_SSSE3(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    const YUY2_CONSTS k;
    for (int i = 0; i < h; ++i) {
        const uint8_t* s = src + static_cast<size_t>(i) * 2 * w;
        uint8_t* d = dst + static_cast<size_t>(h - 1 - i) * 3 * w;
        int x = 0;
        for (; x + 16 <= w; x += 16) {
            __m128i lo[3], hi[3], packed[3];
            Yuy2Eight(k, s + 2 * x, lo);
            Yuy2Eight(k, s + 2 * x + 16, hi);
            PackBgr16(_mm_packus_epi16(lo[0], hi[0]), _mm_packus_epi16(lo[1], hi[1]),
                      _mm_packus_epi16(lo[2], hi[2]), packed);
            __m128i* o = reinterpret_cast<__m128i*>(d + 3 * x);
            for (int part = 0; part < 3; ++part)
                _mm_storeu_si128(o + part, packed[part]);
        }
        Yuy2RowToBgr24_C(s + 2 * x, d + 3 * x, w - x);
    }
}

namespace {

struct PLANAR_CONSTS {
    __m128i split[3][3];
    __m128i c66 = _mm_set1_epi16(66), c129 = _mm_set1_epi16(129), c25 = _mm_set1_epi16(25);
    __m128i c112 = _mm_set1_epi16(112), cm37 = _mm_set1_epi16(-37), cm73 = _mm_set1_epi16(-73);
    __m128i cm93 = _mm_set1_epi16(-93), cm17 = _mm_set1_epi16(-17), c16 = _mm_set1_epi16(16);
    __m128i c514 = _mm_set1_epi16(514);  // 4 * 128 + 2
    PLANAR_CONSTS() {
        for (int part = 0; part < 3; ++part)
            for (int c = 0; c < 3; ++c)
                split[part][c] = Mask(kBgrSplitMasks.m[part][c]);
    }
};

// 16 pixels of one row: writes their Y and returns the sums of the two
// pixels under each chroma sample of ((...) >> 8) for U and V.
inline void PlanarRow16(const PLANAR_CONSTS& k, const uint8_t* s, uint8_t* yOut, __m128i* uSum, __m128i* vSum) {
    const __m128i in[3] = {Load(s), Load(s + 16), Load(s + 32)};
    __m128i ch[3];
    for (int c = 0; c < 3; ++c)
        ch[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], k.split[0][c]), _mm_shuffle_epi8(in[1], k.split[1][c])),
                             _mm_shuffle_epi8(in[2], k.split[2][c]));
    const __m128i zero = _mm_setzero_si128();
    __m128i y[2], u[2], v[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i b = half ? _mm_unpackhi_epi8(ch[0], zero) : _mm_unpacklo_epi8(ch[0], zero);
        const __m128i g = half ? _mm_unpackhi_epi8(ch[1], zero) : _mm_unpacklo_epi8(ch[1], zero);
        const __m128i r = half ? _mm_unpackhi_epi8(ch[2], zero) : _mm_unpacklo_epi8(ch[2], zero);
        // Up to 56100: exact in unsigned 16-bit lanes.
        const __m128i ys = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, k.c66), _mm_mullo_epi16(g, k.c129)),
                                         _mm_mullo_epi16(b, k.c25));
        y[half] = _mm_add_epi16(_mm_srli_epi16(ys, 8), k.c16);
        // Within -28050..28560: exact in signed 16-bit lanes.
        u[half] = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b, k.c112), _mm_mullo_epi16(r, k.cm37)),
                                               _mm_mullo_epi16(g, k.cm73)), 8);
        v[half] = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, k.c112), _mm_mullo_epi16(g, k.cm93)),
                                               _mm_mullo_epi16(b, k.cm17)), 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yOut), _mm_packus_epi16(y[0], y[1]));
    *uSum = _mm_hadd_epi16(u[0], u[1]);
    *vSum = _mm_hadd_epi16(v[0], v[1]);
}

inline __m128i ChromaBytes(const PLANAR_CONSTS& k, __m128i top, __m128i bottom) {
    const __m128i s = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(top, bottom), k.c514), 2);
    return _mm_packus_epi16(s, s);
}

}  // namespace

void Bgr24ToPlanar420_SSSE3(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    const PLANAR_CONSTS k;
    for (int j = 0; j < h / 2; ++j) {
        const PLANAR420_ROW_PAIR r = Planar420RowPair(src, dst, w, h, j);
        int x = 0;
        for (; x + 16 <= 2 * r.cw; x += 16) {
            __m128i u0, v0, u1, v1;
            PlanarRow16(k, r.s0 + 3 * x, r.y0 + x, &u0, &v0);
            PlanarRow16(k, r.s1 + 3 * x, r.y1 + x, &u1, &v1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(r.u + x / 2), ChromaBytes(k, u0, u1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(r.v + x / 2), ChromaBytes(k, v0, v1));
        }
        Bgr24RowPairToPlanar420_C(r.s0 + 3 * x, r.s1 + 3 * x, r.y0 + x, r.y1 + x, r.u + x / 2, r.v + x / 2,
                                  r.cw - x / 2);
    }
}
