// Still picture conversions: the scalar references and the choice of the
// SIMD variants (made once, capped by QUORVEX_CPU).
#include "app/still/still_convert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "app/still/still_convert_kernels.h"
#include "common/picture.h"
#include "platform/cpu_features.h"

namespace {

// The 16.16 tables of the YUY2 conversion.
struct Yuy2Tables {
    int32_t luma[256], vr[256], ub[256], ug[256], vg[256];
    Yuy2Tables()
    {
        for (int v = 0; v < 256; ++v) {
            luma[v] = 76310 * (v - 16);
            vr[v] = 104635 * (v - 128);
            ub[v] = 132278 * (v - 128);
            ug[v] = -25690 * (v - 128);
            vg[v] = -53294 * (v - 128);
        }
    }
};
const Yuy2Tables kYuy2;

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

inline void PutPixel(uint8_t* d, int y, int b, int g, int r)
{
    const int l = kYuy2.luma[y];
    d[0] = Clamp255((l + b) >> 16);
    d[1] = Clamp255((l + g) >> 16);
    d[2] = Clamp255((l + r) >> 16);
}

}  // namespace

bool StillPictureFits(int w, int h)
{
    return w > 0 && h > 0 && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3 <= PICTURE_BUFFER_SIZE;
}

void Yuy2RowToBgr24_C(const uint8_t* s, uint8_t* d, int w)
{
    int x = 0;
    for (; x + 1 < w; x += 2, s += 4, d += 6) {
        const int u = s[1], v = s[3];
        const int b = kYuy2.ub[u], g = kYuy2.ug[u] + kYuy2.vg[v], r = kYuy2.vr[v];
        PutPixel(d, s[0], b, g, r);
        PutPixel(d + 3, s[2], b, g, r);
    }
    if (x < w)  // odd width: the last pixel has no V sample; take it as 128
        PutPixel(d, s[0], kYuy2.ub[s[1]], kYuy2.ug[s[1]], 0);
}

void Yuy2ToBgr24Scalar(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    for (int i = 0; i < h; ++i)
        Yuy2RowToBgr24_C(src + static_cast<size_t>(i) * 2 * w, dst + static_cast<size_t>(h - 1 - i) * 3 * w, w);
}

namespace {

const STILL_CONVERT_SET kScalarSet = {"scalar", Yuy2ToBgr24Scalar, Bgr24ToPlanar420Scalar};
#if defined(__x86_64__) || defined(__i386__)
const STILL_CONVERT_SET kSsse3Set = {"ssse3", Yuy2ToBgr24_SSSE3, Bgr24ToPlanar420_SSSE3};
const STILL_CONVERT_SET kAvx2Set = {"avx2", Yuy2ToBgr24_AVX2, Bgr24ToPlanar420_AVX2};
#endif

// The last supported set at or below the level.
const STILL_CONVERT_SET& SetForLevel(SimdLevel level)
{
#if defined(__x86_64__) || defined(__i386__)
    if (level == SimdLevel::Avx2)
        return kAvx2Set;
    if (level == SimdLevel::Ssse3)
        return kSsse3Set;
#endif
    (void)level;
    return kScalarSet;
}

const STILL_CONVERT_SET& ActiveStillSet()
{
    static const STILL_CONVERT_SET& set = SetForLevel(AllowedSimdLevel());
    return set;
}

}  // namespace

const STILL_CONVERT_SET* const* SupportedStillConvertSets(int* count)
{
    static const STILL_CONVERT_SET* sets[3];
    static const int n = [] {
        int k = 0;
        sets[k++] = &kScalarSet;
#if defined(__x86_64__) || defined(__i386__)
        if (int(CpuSimdLevel()) >= int(SimdLevel::Ssse3))
            sets[k++] = &kSsse3Set;
        if (CpuSimdLevel() == SimdLevel::Avx2)
            sets[k++] = &kAvx2Set;
#endif
        return k;
    }();
    *count = n;
    return sets;
}

void Yuy2ToBgr24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (StillPictureFits(w, h))
        ActiveStillSet().yuy2ToBgr24(src, dst, w, h);
}

void FlipVertical(int w, int h, uint8_t* picture)
{
    if (!StillPictureFits(w, h))
        return;
    const size_t row = static_cast<size_t>(w) * 3;
    std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[row]);
    if (!tmp)
        return;
    for (int k = h / 2 - 1; k >= 0; --k) {
        uint8_t* a = picture + static_cast<size_t>(k) * row;
        uint8_t* b = picture + static_cast<size_t>(h - 1 - k) * row;
        std::memcpy(tmp.get(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.get(), row);
    }
}

int DoubleFieldLines(uint8_t* picture, uint8_t* scratch, int w, int h)
{
    if (!StillPictureFits(w, 2 * h))
        return 0;
    const size_t row = static_cast<size_t>(w) * 3;
    for (int k = 0; k < h; ++k) {
        std::memcpy(scratch + 2 * k * row, picture + k * row, row);
        std::memcpy(scratch + (2 * k + 1) * row, picture + k * row, row);
    }
    std::memcpy(picture, scratch, 2 * h * row);
    return 2 * h;
}

void Bgr24RowPairToPlanar420_C(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                               uint8_t* u, uint8_t* v, int cw)
{
    for (int i = 0; i < cw; ++i) {
        int su = 0, sv = 0;
        for (int dy = 0; dy < 2; ++dy) {
            const uint8_t* p = (dy ? s1 : s0) + 6 * i;
            uint8_t* yp = (dy ? y1 : y0) + 2 * i;
            for (int dx = 0; dx < 2; ++dx, p += 3) {
                const int b = p[0], g = p[1], r = p[2];
                yp[dx] = Clamp255(((66 * r + 129 * g + 25 * b) >> 8) + 16);
                su += ((-37 * r - 73 * g + 112 * b) >> 8) + 128;
                sv += ((112 * r - 93 * g - 17 * b) >> 8) + 128;
            }
        }
        u[i] = Clamp255((su + 2) >> 2);
        v[i] = Clamp255((sv + 2) >> 2);
    }
}

PLANAR420_ROW_PAIR Planar420RowPair(const uint8_t* src, uint8_t* dst, int w, int h, int j)
{
    const int cw = w / 2;
    const size_t r0 = static_cast<size_t>(2 * j), c = static_cast<size_t>(j) * cw;
    uint8_t* up = dst + static_cast<size_t>(w) * h;
    uint8_t* vp = up + static_cast<size_t>(cw) * (h / 2);
    return PLANAR420_ROW_PAIR{src + r0 * w * 3, src + (r0 + 1) * w * 3, dst + r0 * w, dst + (r0 + 1) * w,
                              up + c, vp + c, cw};
}

void Bgr24ToPlanar420Scalar(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    for (int j = 0; j < h / 2; ++j) {
        const PLANAR420_ROW_PAIR r = Planar420RowPair(src, dst, w, h, j);
        Bgr24RowPairToPlanar420_C(r.s0, r.s1, r.y0, r.y1, r.u, r.v, r.cw);
    }
}

void Bgr24ToPlanar420(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (StillPictureFits(w, h))
        ActiveStillSet().bgr24ToPlanar420(src, dst, w, h);
}
