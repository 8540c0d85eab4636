// Still picture conversions. The entry points are where SIMD variants would
// be chosen; for now they run the scalar reference.
#include "app/still/still_convert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "common/picture.h"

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

void Yuy2ToBgr24Scalar(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    for (int i = 0; i < h; ++i) {
        const uint8_t* s = src + static_cast<size_t>(i) * 2 * w;
        uint8_t* d = dst + static_cast<size_t>(h - 1 - i) * 3 * w;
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
}

void Yuy2ToBgr24(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Yuy2ToBgr24Scalar(src, dst, w, h);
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

void Bgr24ToPlanar420Scalar(const uint8_t* src, uint8_t* dst, int w, int h)
{
    if (!StillPictureFits(w, h))
        return;
    const int cw = w / 2;
    uint8_t* yp = dst;
    uint8_t* up = dst + static_cast<size_t>(w) * h;
    uint8_t* vp = up + static_cast<size_t>(cw) * (h / 2);
    for (int j = 0; j < h / 2; ++j) {
        for (int i = 0; i < cw; ++i) {
            int su = 0, sv = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const size_t row = static_cast<size_t>(2 * j + dy);
                const uint8_t* p = src + (row * w + 2 * i) * 3;
                for (int dx = 0; dx < 2; ++dx, p += 3) {
                    const int b = p[0], g = p[1], r = p[2];
                    yp[row * w + 2 * i + dx] = Clamp255(((66 * r + 129 * g + 25 * b) >> 8) + 16);
                    su += ((-37 * r - 73 * g + 112 * b) >> 8) + 128;
                    sv += ((112 * r - 93 * g - 17 * b) >> 8) + 128;
                }
            }
            up[static_cast<size_t>(j) * cw + i] = Clamp255((su + 2) >> 2);
            vp[static_cast<size_t>(j) * cw + i] = Clamp255((sv + 2) >> 2);
        }
    }
}

void Bgr24ToPlanar420(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Bgr24ToPlanar420Scalar(src, dst, w, h);
}
