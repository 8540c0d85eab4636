// Scalar stand-ins for the picture kernels until the shared kernels are in.
#include "app/video/mpeg4/mpeg4_kernels.h"

#include <algorithm>
#include <cstdlib>

namespace {

inline uint8_t Sat(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void VerticalEdge(uint8_t* p, int stride, int qp)
{
    if (qp == 0)
        return;
    for (int row = 0; row < 8; ++row, p += stride) {
        int s[10];
        for (int i = 0; i < 10; ++i)
            s[i] = p[i - 5];
        int count = 0;
        for (int i = 0; i < 9; ++i)
            count += std::abs(s[i] - s[i + 1]) <= 1;
        if (count >= 6) {
            int mx = s[1], mn = s[1];
            for (int i = 2; i <= 8; ++i) {
                mx = std::max(mx, s[i]);
                mn = std::min(mn, s[i]);
            }
            if (mx - mn >= 2 * qp)
                continue;
            const int pm = std::abs(s[0] - s[1]) < qp ? s[0] : s[1];
            const int pM = std::abs(s[8] - s[9]) < qp ? s[9] : s[8];
            int P[16];
            for (int i = 0; i < 16; ++i) {
                const int n = i - 3;
                P[i] = n <= 0 ? pm : n >= 9 ? pM : s[n];
            }
            auto at = [&](int n) { return P[n + 3]; };
            for (int n = 1; n <= 8; ++n) {
                const int v = at(n - 4) + at(n - 3) + 2 * at(n - 2) + 2 * at(n - 1) + 4 * at(n) +
                              2 * at(n + 1) + 2 * at(n + 2) + at(n + 3) + at(n + 4) + 8;
                p[n - 5] = static_cast<uint8_t>(v >> 4);
            }
        } else {
            const int e0 = 2 * s[3] - 5 * s[4] + 5 * s[5] - 2 * s[6];
            const int e1 = 2 * s[1] - 5 * s[2] + 5 * s[3] - 2 * s[4];
            const int e2 = 2 * s[5] - 5 * s[6] + 5 * s[7] - 2 * s[8];
            const int a0 = std::abs(e0);
            if ((a0 >> 3) >= qp)
                continue;
            int d = (5 * (a0 - std::min({a0, std::abs(e1), std::abs(e2)}))) >> 6;
            if (e0 >= 0)
                d = -d;
            const int q = (s[4] - s[5]) / 2;
            d = q >= 0 ? std::clamp(d, 0, q) : std::clamp(d, q, 0);
            p[-1] = Sat(s[4] - d);
            p[0] = Sat(s[5] + d);
        }
    }
}

void HorizontalEdge(uint8_t* p, int stride, int qp)
{
    uint8_t t[8 * 10];  // 8 rows of 10: column c of the plane becomes row c
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c)
            t[c * 10 + r] = p[(r - 5) * stride + c];
    VerticalEdge(t + 5, 10, qp);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c)
            p[(r - 5) * stride + c] = t[c * 10 + r];
}

}  // namespace

void Mpeg4ToYuy2(uint8_t* dst, int pitch, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 int strideY, int strideUV, int width, int height)
{
    for (int r = 0; r < height; ++r) {
        const uint8_t* ys = y + r * strideY;
        const uint8_t* us = u + (r / 2) * strideUV;
        const uint8_t* vs = v + (r / 2) * strideUV;
        uint8_t* d = dst + r * pitch;
        for (int i = 0; i < width / 2; ++i) {
            d[4 * i] = ys[2 * i];
            d[4 * i + 1] = us[i];
            d[4 * i + 2] = ys[2 * i + 1];
            d[4 * i + 3] = vs[i];
        }
    }
}

void Mpeg4ToBgr24(uint8_t* dst, int pitch, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                  int strideY, int strideUV, int width, int height)
{
    for (int r = 0; r < height; ++r) {
        const uint8_t* ys = y + r * strideY;
        const uint8_t* us = u + (r / 2) * strideUV;
        const uint8_t* vs = v + (r / 2) * strideUV;
        uint8_t* d = dst + r * pitch;
        for (int x = 0; x < width; ++x) {
            const int Y = ys[x];
            const int vt = ((vs[x / 2] * 205) >> 7) - 204;
            const int ut = 2 * us[x / 2] - 255;
            d[3 * x] = Sat(Y + ut);
            d[3 * x + 1] = Sat(((2 * Y - vt) >> 1) - ((ut * 25) >> 7));
            d[3 * x + 2] = Sat(Y + vt);
        }
    }
}

void Mpeg4CombineBands(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows, int pitch)
{
    const int n = width / 2;
    int e[1024];
    for (int r = 0; r < rows; ++r) {
        const uint8_t* L = low + r * n;
        const uint8_t* H = high + r * n;
        uint8_t* d = dst + r * pitch;
        for (int i = 0; i < n; ++i)
            e[i] = L[i] + 128 - ((H[i > 0 ? i - 1 : 0] + H[i] + 2) >> 1);
        for (int i = 0; i < n; ++i) {
            const int o = (2 * H[i] - 255) + ((e[i] + e[i + 1 < n ? i + 1 : n - 1] + 1) >> 1);
            d[2 * i] = Sat(e[i]);
            d[2 * i + 1] = Sat(o);
        }
    }
}

void Mpeg4MedianDeinterlace(uint8_t* plane, int stride, int width, int height)
{
    const int w = width & ~7;
    for (int r = 1; r + 2 < height; r += 2) {
        const uint8_t* a = plane + (r - 1) * stride;
        uint8_t* b = plane + r * stride;
        const uint8_t* c = plane + (r + 1) * stride;
        for (int x = 0; x < w; ++x)
            b[x] = static_cast<uint8_t>(std::max(std::min(a[x], b[x]), std::min(std::max(a[x], b[x]), c[x])));
    }
}

void Mpeg4DeblockPicture(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, const uint8_t* q)
{
    const int mbw = width / 16;
    for (int by = 1; by < height / 8; ++by)
        for (int bx = 0; bx < width / 8; ++bx)
            HorizontalEdge(y + 8 * by * width + 8 * bx, width, q[(by / 2) * mbw + bx / 2]);
    for (int by = 0; by < height / 8; ++by)
        for (int bx = 1; bx < width / 8; ++bx)
            VerticalEdge(y + 8 * by * width + 8 * bx, width, q[(by / 2) * mbw + bx / 2]);
    const int cw = width / 2;
    for (int cy = 1; cy < height / 16; ++cy)
        for (int cx = 0; cx < mbw; ++cx) {
            HorizontalEdge(u + 8 * cy * cw + 8 * cx, cw, q[cy * mbw + cx]);
            HorizontalEdge(v + 8 * cy * cw + 8 * cx, cw, q[cy * mbw + cx]);
        }
    for (int cy = 0; cy < height / 16; ++cy)
        for (int cx = 1; cx < mbw; ++cx) {
            VerticalEdge(u + 8 * cy * cw + 8 * cx, cw, q[cy * mbw + cx]);
            VerticalEdge(v + 8 * cy * cw + 8 * cx, cw, q[cy * mbw + cx]);
        }
}
