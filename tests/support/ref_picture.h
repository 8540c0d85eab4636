// A reference decoder's picture for the video tests: planes packed row after
// row, copied out of a libavcodec frame.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct RefPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> planar;  // Y, then U and V at half width and height
    std::vector<uint8_t> quants;  // per-macroblock quantisers where the decoder has them
};

// The frame's 4:2:0 planes packed into out->planar (width, height too).
inline void PackFramePlanes(const AVFrame& frame, RefPicture* out)
{
    const int w = frame.width, h = frame.height;
    out->width = w;
    out->height = h;
    out->planar.clear();
    out->planar.reserve(static_cast<size_t>(w) * h * 3 / 2);
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
        for (int y = 0; y < ph; ++y) {
            const uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
            out->planar.insert(out->planar.end(), row, row + pw);
        }
    }
}
