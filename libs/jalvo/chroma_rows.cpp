// Vertical chroma halving for 4:2:2 pictures. In place, row i is written
// only after rows 2i and 2i+1 were read, so no source row is lost.
#include "libs/jalvo/chroma_rows.h"

#include <cstddef>

void AverageChromaRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height)
{
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* d = dst + static_cast<ptrdiff_t>(i) * dstStride;
        const uint8_t* a = src + static_cast<ptrdiff_t>(2 * i) * srcStride;
        const uint8_t* b = a + srcStride;
        for (int x = 0; x < width; ++x)
            d[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    }
}
