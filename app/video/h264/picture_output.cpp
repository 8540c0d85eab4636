// Planar copy, Yuy2 and Bgr24 conversion of a bridge picture, with median
// de-interlacing of 480- and 576-line luma in the caller's scratch memory.
#include "app/video/h264/picture_output.h"

#include <cstring>

#include "app/video/kernels/kernels.h"

namespace {

void CopyRows(uint8_t* out, const uint8_t* src, int stride, int width, int rows)
{
    for (int r = 0; r < rows; ++r)
        std::memcpy(out + static_cast<size_t>(r) * width, src + static_cast<ptrdiff_t>(r) * stride, width);
}

}  // namespace

bool WritePicture(const PICTURE_PLANES& p, PictureFormat format, uint8_t* out,
                  size_t outCapacity, std::vector<uint8_t>& scratch)
{
    const int w = p.width, h = p.height;
    if (!p.y || !p.u || !p.v || w <= 0 || h <= 0 || !out)
        return false;
    if (PictureBytes(format, w, h) > outCapacity)
        return false;

    if (format == PictureFormat::Planar420) {
        size_t ySize = static_cast<size_t>(w) * h;
        size_t cSize = static_cast<size_t>(w / 2) * (h / 2);
        CopyRows(out, p.y, p.strideY, w, h);
        CopyRows(out + ySize, p.u, p.strideU, w / 2, h / 2);
        CopyRows(out + ySize + cSize, p.v, p.strideV, w / 2, h / 2);
        return true;
    }
    if ((w & 1) || (h & 1))
        return false;

    const uint8_t* y = p.y;
    int strideY = p.strideY;
    if (h == 480 || h == 576) {
        size_t need = static_cast<size_t>(w) * h;
        if (scratch.size() < need)
            scratch.resize(need);
        CopyRows(scratch.data(), p.y, p.strideY, w, h);
        MedianDeinterlace(scratch.data(), w, w, h);
        y = scratch.data();
        strideY = w;
    }
    // The V plane is read with the U plane's stride.
    if (format == PictureFormat::Yuy2)
        ConvertToYuy2(out, 2 * w, y, p.u, p.v, strideY, p.strideU, w, h);
    else
        ConvertToBgr24(out, 3 * w, y, p.u, p.v, strideY, p.strideU, w, h);
    return true;
}
