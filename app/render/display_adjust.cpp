// Display adjustments: the tone tables.
#include "app/render/display_adjust.h"

#include <algorithm>
#include <cmath>

// The four tone settings are compared at their defaults; de-interlace is ignored, so a view that
// only de-interlaces still gets identity tables.
bool DISPLAY_ADJUST::NeutralTones() const
{
    return brightness == 0 && contrast == 100 && gamma == 100 && saturation == 100;
}

DISPLAY_ADJUST DISPLAY_ADJUST::Clamped() const
{
    DISPLAY_ADJUST a = *this;
    // Each field is forced into its documented range; a deinterlace value outside 0..2, such as
    // one cast from an arbitrary int, falls back to None.
    a.brightness = std::clamp(a.brightness, -100, 100);
    a.contrast = std::clamp(a.contrast, 0, 300);
    a.gamma = std::clamp(a.gamma, 20, 400);
    a.saturation = std::clamp(a.saturation, 0, 300);
    if (int(a.deinterlace) < 0 || int(a.deinterlace) > 2)
        a.deinterlace = DisplayDeinterlace::None;
    return a;
}

namespace {

// Brightness, contrast and gamma of a luma level v (0 black .. 1 white).
double ToneCurve(const DISPLAY_ADJUST& a, double v)
{
    // Contrast scales the distance from mid-grey 0.5, brightness shifts by up to ±1, and the
    // clamped result is raised to 1/gamma; e.g. contrast 200 with neutral brightness and gamma
    // maps v = 0.75 to 0.25 * 2 + 0.5 = 1.0.
    v = (v - 0.5) * (a.contrast / 100.0) + 0.5 + a.brightness / 100.0;
    return std::pow(std::clamp(v, 0.0, 1.0), 1.0 / (a.gamma / 100.0));
}

}  // namespace

void BuildAdjustTables(const DISPLAY_ADJUST& in, ADJUST_TABLES* t)
{
    const DISPLAY_ADJUST a = in.Clamped();
    for (int i = 0; i < 256; ++i) {
        // Neutral tones give identity tables, so bytes outside 16..235 pass through unchanged
        // instead of being pulled into the video range.
        if (a.NeutralTones()) {
            t->luma[i] = t->chroma[i] = uint8_t(i);
            continue;
        }
        // The byte is first mapped from the video range 16..235 to 0..1; e.g. i = 126 gives 110 /
        // 219 ≈ 0.502.
        const double v = ToneCurve(a, (i - 16) / 219.0);
        t->luma[i] = uint8_t(std::clamp(std::lround(16.0 + 219.0 * v), 0L, 255L));
        const double c = 128.0 + (i - 128) * (a.saturation / 100.0);
        t->chroma[i] = uint8_t(std::clamp(std::lround(c), 0L, 255L));
    }
    // The chroma byte is the high half of the index and the luma byte the low half, so one lookup
    // of a little-endian Yuy2 word adjusts both bytes.
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < 256; ++y)
            t->pairs[c << 8 | y] = uint16_t(t->luma[y] | t->chroma[c] << 8);
}

void BuildRgbAdjust(const DISPLAY_ADJUST& in, RGB_ADJUST* out)
{
    const DISPLAY_ADJUST a = in.Clamped();
    for (int i = 0; i < 256; ++i)
        out->luma[i] = a.NeutralTones() ? uint8_t(i) : uint8_t(std::lround(255.0 * ToneCurve(a, i / 255.0)));
    // Saturation percent becomes a rounded fixed-point factor with 256 = 1.0; e.g. 150 gives
    // (38400 + 50) / 100 = 384.
    out->saturation256 = (a.saturation * 256 + 50) / 100;
}

void AdjustBgrRow(const RGB_ADJUST& a, const uint8_t* bgr, uint32_t* out, int n)
{
    const int s = a.saturation256;
    for (int i = 0; i < n; ++i, bgr += 3) {
        const int b = bgr[0], g = bgr[1], r = bgr[2];
        // y comes from the unadjusted channels; each output channel is the adjusted luma plus the
        // channel's distance from y scaled by s / 256, clamped to 0..255.
        const int y = (29 * b + 150 * g + 77 * r + 128) >> 8;  // BT.601 luma
        const int ty = a.luma[y];
        auto channel = [&](int c) { return uint32_t(std::clamp(ty + (((c - y) * s + 128) >> 8), 0, 255)); };
        out[i] = channel(b) | channel(g) << 8 | channel(r) << 16 | 0xFF000000u;
    }
}
