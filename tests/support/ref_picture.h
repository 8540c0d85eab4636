// A reference decoder's picture for the video tests: planes packed row after
// row, copied out of a libavcodec frame or a bridge's picture record.
#pragma once

#include <cstdint>
#include <vector>

#include "common/picture.h"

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

// A bridge's 4:2:0 picture with its planes packed the same way.
inline std::vector<uint8_t> PackPicturePlanes(const PICTURE_PLANES& p)
{
    std::vector<uint8_t> out;
    for (int r = 0; r < p.height; ++r)
        out.insert(out.end(), p.y + r * p.strideY, p.y + r * p.strideY + p.width);
    for (int r = 0; r < p.height / 2; ++r)
        out.insert(out.end(), p.u + r * p.strideU, p.u + r * p.strideU + p.width / 2);
    for (int r = 0; r < p.height / 2; ++r)
        out.insert(out.end(), p.v + r * p.strideV, p.v + r * p.strideV + p.width / 2);
    return out;
}
