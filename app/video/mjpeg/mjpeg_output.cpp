// Output conversion of CMjpegDecoder: planar copy, or the picture kernels
// for the packed formats (the U stride serves both chroma planes).
#include "app/video/mjpeg/mjpeg_output.h"

#include "app/video/kernels/kernels.h"

#include <cstddef>
#include <cstring>

namespace {

void CopyPlane(uint8_t* dst, const uint8_t* src, int stride, int width, int height)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + static_cast<size_t>(row) * width, src + static_cast<ptrdiff_t>(row) * stride,
                    static_cast<size_t>(width));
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
        ConvertToYuy2(out, 2 * w, p.y, p.u, p.v, p.strideY, p.strideU, w, h);
        return true;
    case 2:
        ConvertToBgr24(out, 3 * w, p.y, p.u, p.v, p.strideY, p.strideU, w, h);
        return true;
    default:
        return false;
    }
}
