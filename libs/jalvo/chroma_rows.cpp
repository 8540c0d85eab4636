// Vertical chroma halving for 4:2:2 pictures, written in place: row i is
// only written after rows i..2i+1 were read, so no source row is lost.
#include "libs/jalvo/chroma_rows.h"

#include <cstddef>

void AverageChromaRows(uint8_t* plane, int stride, int width, int height)
{
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* dst = plane + static_cast<ptrdiff_t>(i) * stride;
        const uint8_t* a = plane + static_cast<ptrdiff_t>(2 * i) * stride;
        const uint8_t* b = a + stride;
        for (int x = 0; x < width; ++x)
            dst[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    }
}
