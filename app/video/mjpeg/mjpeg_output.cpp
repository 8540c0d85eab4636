// Output conversion of CMjpegDecoder: planar copy, or the picture kernels
// for the packed formats (the U stride serves both chroma planes).
#include "app/video/mjpeg/mjpeg_output.h"

#include <cstddef>
#include <cstring>

namespace {

void CopyPlane(uint8_t* dst, const uint8_t* src, int stride, int width, int height)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + static_cast<size_t>(row) * width, src + static_cast<ptrdiff_t>(row) * stride,
                    static_cast<size_t>(width));
}

// Interim packer until the shared kernels are in.
void PackYuy2(uint8_t* out, const PICTURE_PLANES& p)
{
    for (int row = 0; row < p.height; ++row) {
        uint8_t* d = out + static_cast<size_t>(row) * 2 * p.width;
        const uint8_t* y = p.y + static_cast<ptrdiff_t>(row) * p.strideY;
        const uint8_t* u = p.u + static_cast<ptrdiff_t>(row / 2) * p.strideU;
        const uint8_t* v = p.v + static_cast<ptrdiff_t>(row / 2) * p.strideU;
        for (int x = 0; x + 1 < p.width; x += 2) {
            d[2 * x] = y[x];
            d[2 * x + 1] = u[x / 2];
            d[2 * x + 2] = y[x + 1];
            d[2 * x + 3] = v[x / 2];
        }
    }
}

}  // namespace

bool WriteMjpegPicture(uint8_t* out, const PICTURE_PLANES& p, int formatNumber)
{
    const int w = p.width;
    const int h = p.height;
    switch (formatNumber) {
    case 0: {
        const size_t lumaSize = static_cast<size_t>(w) * h;
        const size_t chromaSize = static_cast<size_t>(w / 2) * (h / 2);
        CopyPlane(out, p.y, p.strideY, w, h);
        CopyPlane(out + lumaSize, p.u, p.strideU, w / 2, h / 2);
        CopyPlane(out + lumaSize + chromaSize, p.v, p.strideV, w / 2, h / 2);
        return true;
    }
    case 1:
        PackYuy2(out, p);
        return true;
    default:
        return false;
    }
}
