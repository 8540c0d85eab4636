// The main window's geometry in dialog units and its pixel scale: the video
// pane, 410 x 272 units, is 765 x 530 pixels.
#pragma once

#include <cmath>

struct DLG_RECT {
    int x, y, w, h;
};

// Dialog units to device-independent pixels.
inline DLG_RECT DluToPixels(const DLG_RECT& r)
{
    auto px = [](int v) { return int(std::lround(v * 765.0 / 410.0)); };
    auto py = [](int v) { return int(std::lround(v * 530.0 / 272.0)); };
    return DLG_RECT{px(r.x), py(r.y), px(r.x + r.w) - px(r.x), py(r.y + r.h) - py(r.y)};
}
