// Colour-gathering stage of the JPEG encoder (scalar reference).
#include "app/still/jpeg_gather.h"

#include <algorithm>

#include "app/still/jpeg_encoder.h"

namespace {

// Copies an n x n area at (x0, y0) of a plane of size (w, h) into out (stride
// n), repeating the last available column and row. A plane with no sample
// there (a one-sample luma remainder) repeats the plane's last column or row;
// an empty plane gives mid-grey.
void GatherArea(const uint8_t* plane, uint32_t stride, int w, int h, int x0, int y0, int n,
                int16_t* out)
{
    if (w <= 0 || h <= 0) {
        std::fill(out, out + n * n, int16_t{128});
        return;
    }
    const int rw = std::clamp(w - x0, 0, n);
    const int rh = std::clamp(h - y0, 0, n);
    const int xs = rw > 0 ? x0 : w - 1;  // first column read
    const int cols = rw > 0 ? rw : 1;
    const int ys = rh > 0 ? y0 : h - 1;
    const int rows = rh > 0 ? rh : 1;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = plane + static_cast<size_t>(ys + r) * stride + xs;
        int16_t* d = out + r * n;
        for (int c = 0; c < cols; ++c)
            d[c] = s[c];
        for (int c = cols; c < n; ++c)
            d[c] = d[cols - 1];
    }
    for (int r = rows; r < n; ++r)
        std::copy(out + (rows - 1) * n, out + rows * n, out + r * n);
}

}  // namespace

void JpegGatherScalar(const JPEG_SOURCE& src, int mbx, int mby, int16_t blocks[6][64])
{
    int16_t luma[256];
    GatherArea(src.y, src.strideY, static_cast<int>(src.width), static_cast<int>(src.height),
               16 * mbx, 16 * mby, 16, luma);
    for (int b = 0; b < 4; ++b) {
        const int16_t* s = luma + (b >> 1) * 128 + (b & 1) * 8;
        for (int r = 0; r < 8; ++r)
            std::copy(s + 16 * r, s + 16 * r + 8, blocks[b] + 8 * r);
    }
    const int cw = static_cast<int>(src.width / 2), ch = static_cast<int>(src.height / 2);
    GatherArea(src.cb, src.strideCb, cw, ch, 8 * mbx, 8 * mby, 8, blocks[4]);
    GatherArea(src.cr, src.strideCr, cw, ch, 8 * mbx, 8 * mby, 8, blocks[5]);
}
