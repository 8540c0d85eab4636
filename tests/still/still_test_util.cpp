// Helpers of the still-export tests.
#include "tests/still/still_test_util.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

TestPlanes MakeTestPicture(int w, int h, uint32_t seed, int noise)
{
    TestPlanes p;
    p.w = w;
    p.h = h;
    p.y.resize(static_cast<size_t>(w) * h);
    p.cb.resize(static_cast<size_t>(w / 2) * (h / 2));
    p.cr.resize(p.cb.size());
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> n(-noise, noise);
    auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            p.y[static_cast<size_t>(r) * w + c] =
                clamp(static_cast<int>(128 + 100 * std::sin(c * 0.05 + seed) * std::cos(r * 0.03)) + n(rng));
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            p.cb[static_cast<size_t>(r) * (w / 2) + c] = clamp(128 + (c * 90) / std::max(1, w / 2) - 45 + n(rng));
            p.cr[static_cast<size_t>(r) * (w / 2) + c] = clamp(128 + (r * 90) / std::max(1, h / 2) - 45 + n(rng));
        }
    return p;
}

bool DecodeWithTurbo(const uint8_t* jpeg, size_t size, TestPlanes* out, int* subsamp)
{
    tjhandle tj = tjInitDecompress();
    if (!tj)
        return false;
    int w = 0, h = 0, ss = 0, cs = 0;
    bool ok = tjDecompressHeader3(tj, jpeg, static_cast<unsigned long>(size), &w, &h, &ss, &cs) == 0;
    if (ok) {
        out->w = w;
        out->h = h;
        const int cw = tjPlaneWidth(1, w, ss), ch = tjPlaneHeight(1, h, ss);
        // Spare rows: libjpeg-turbo may write whole MCU rows into small planes.
        out->y.assign(static_cast<size_t>(w) * (h + 16), 0);
        out->cb.assign(static_cast<size_t>(cw) * (ch + 16), 0);
        out->cr.assign(static_cast<size_t>(cw) * (ch + 16), 0);
        unsigned char* planes[3] = {out->y.data(), out->cb.data(), out->cr.data()};
        int strides[3] = {w, cw, cw};
        ok = tjDecompressToYUVPlanes(tj, jpeg, static_cast<unsigned long>(size), planes, w, strides, h,
                                     TJFLAG_ACCURATEDCT) == 0;
        if (subsamp)
            *subsamp = ss;
    }
    tjDestroy(tj);
    return ok;
}

double PlanePsnr(const uint8_t* a, int sa, const uint8_t* b, int sb, int w, int h)
{
    double se = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const double d = a[static_cast<size_t>(r) * sa + c] - b[static_cast<size_t>(r) * sb + c];
            se += d * d;
        }
    if (se == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * w * h / se);
}
