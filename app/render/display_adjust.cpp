// Display adjustments: the tone tables.
#include "app/render/display_adjust.h"

#include <algorithm>
#include <cmath>

bool DISPLAY_ADJUST::NeutralTones() const
{
    return brightness == 0 && contrast == 100 && gamma == 100 && saturation == 100;
}

DISPLAY_ADJUST DISPLAY_ADJUST::Clamped() const
{
    DISPLAY_ADJUST a = *this;
    a.brightness = std::clamp(a.brightness, -100, 100);
    a.contrast = std::clamp(a.contrast, 0, 300);
    a.gamma = std::clamp(a.gamma, 20, 400);
    a.saturation = std::clamp(a.saturation, 0, 300);
    if (int(a.deinterlace) < 0 || int(a.deinterlace) > 2)
        a.deinterlace = DisplayDeinterlace::None;
    return a;
}

void BuildAdjustTables(const DISPLAY_ADJUST& in, ADJUST_TABLES* t)
{
    const DISPLAY_ADJUST a = in.Clamped();
    const double contrast = a.contrast / 100.0, gamma = a.gamma / 100.0, bright = a.brightness / 100.0;
    for (int i = 0; i < 256; ++i) {
        if (a.NeutralTones()) {
            t->luma[i] = t->chroma[i] = uint8_t(i);
            continue;
        }
        double v = (i - 16) / 219.0;
        v = (v - 0.5) * contrast + 0.5 + bright;
        v = std::clamp(v, 0.0, 1.0);
        v = std::pow(v, 1.0 / gamma);
        t->luma[i] = uint8_t(std::clamp(std::lround(16.0 + 219.0 * v), 0L, 255L));
        const double c = 128.0 + (i - 128) * (a.saturation / 100.0);
        t->chroma[i] = uint8_t(std::clamp(std::lround(c), 0L, 255L));
    }
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < 256; ++y)
            t->pairs[c << 8 | y] = uint16_t(t->luma[y] | t->chroma[c] << 8);
}
