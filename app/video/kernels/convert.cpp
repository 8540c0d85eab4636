// Scalar references of the planar 4:2:0 to Yuy2 and Bgr24 conversions.
// The SIMD variants in x86/ must give these bytes.
#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

void ConvertToYuy2_C(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                     const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int pairs = width / 2;
    for (int k = 0; k < height / 2; ++k) {
        const uint8_t* uRow = u + static_cast<ptrdiff_t>(k) * strideUV;
        const uint8_t* vRow = v + static_cast<ptrdiff_t>(k) * strideUV;
        for (int r = 0; r < 2; ++r) {
            const uint8_t* yRow = y + static_cast<ptrdiff_t>(2 * k + r) * strideY;
            uint8_t* out = dst + static_cast<ptrdiff_t>(2 * k + r) * dstPitch;
            for (int i = 0; i < pairs; ++i) {
                out[4 * i + 0] = yRow[2 * i];
                out[4 * i + 1] = uRow[i];
                out[4 * i + 2] = yRow[2 * i + 1];
                out[4 * i + 3] = vRow[i];
            }
        }
    }
}

void ConvertToBgr24_C(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                      const uint8_t* v, int strideY, int strideUV, int width, int height) {
    const int w = width & ~1;
    for (int k = 0; k < height / 2; ++k) {
        const uint8_t* uRow = u + static_cast<ptrdiff_t>(k) * strideUV;
        const uint8_t* vRow = v + static_cast<ptrdiff_t>(k) * strideUV;
        for (int r = 0; r < 2; ++r) {
            const uint8_t* yRow = y + static_cast<ptrdiff_t>(2 * k + r) * strideY;
            uint8_t* out = dst + static_cast<ptrdiff_t>(2 * k + r) * dstPitch;
            for (int x = 0; x < w; ++x)
                StoreBgrPixel(out + 3 * x, yRow[x], uRow[x / 2], vRow[x / 2]);
        }
    }
}
