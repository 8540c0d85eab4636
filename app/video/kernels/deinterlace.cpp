// Scalar reference of the median de-interlacing of a luma plane, in place.
#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

void MedianDeinterlace_C(uint8_t* plane, int stride, int width, int height) {
    const int w = width & ~7;
    for (int r = 1; r + 2 < height; r += 2) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(r) * stride;
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        for (int x = 0; x < w; ++x)
            row[x] = Median3(above[x], row[x], below[x]);
    }
}
