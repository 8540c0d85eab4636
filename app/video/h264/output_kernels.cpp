// Scalar forms of the output kernels (Yuy2 packing, Bgr24 conversion, median
// de-interlace) with the shared kernels' arithmetic.
#include "app/video/h264/output_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

inline uint8_t Saturate(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

inline uint8_t Median(uint8_t a, uint8_t b, uint8_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

void H264ConvertToYuy2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                       const uint8_t* v, int strideY, int strideUV, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* ys = y + static_cast<ptrdiff_t>(row) * strideY;
        const uint8_t* us = u + static_cast<ptrdiff_t>(row / 2) * strideUV;
        const uint8_t* vs = v + static_cast<ptrdiff_t>(row / 2) * strideUV;
        uint8_t* d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int i = 0; i < width / 2; ++i) {
            // One little-endian word per pixel pair: Y0 U Y1 V.
            const uint32_t word = uint32_t{ys[2 * i]} | uint32_t{us[i]} << 8 |
                                  uint32_t{ys[2 * i + 1]} << 16 | uint32_t{vs[i]} << 24;
            std::memcpy(d + 4 * i, &word, 4);
        }
    }
}

void H264ConvertToBgr24(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                        const uint8_t* v, int strideY, int strideUV, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t* ys = y + static_cast<ptrdiff_t>(row) * strideY;
        const uint8_t* us = u + static_cast<ptrdiff_t>(row / 2) * strideUV;
        const uint8_t* vs = v + static_cast<ptrdiff_t>(row / 2) * strideUV;
        uint8_t* d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int x = 0; x < width; ++x) {
            int Y = ys[x];
            int vt = ((vs[x / 2] * 205) >> 7) - 204;
            int ut = 2 * us[x / 2] - 255;
            d[3 * x + 0] = Saturate(Y + ut);
            d[3 * x + 1] = Saturate(((2 * Y - vt) >> 1) - ((ut * 25) >> 7));
            d[3 * x + 2] = Saturate(Y + vt);
        }
    }
}

void H264MedianDeinterlace(uint8_t* plane, int stride, int width, int height)
{
    int cols = width & ~7;
    for (int r = 1; r + 2 <= height - 1; r += 2) {
        uint8_t* above = plane + static_cast<ptrdiff_t>(r - 1) * stride;
        uint8_t* cur = above + stride;
        const uint8_t* below = cur + stride;
        for (int x = 0; x < cols; ++x)
            cur[x] = Median(above[x], cur[x], below[x]);
    }
}
