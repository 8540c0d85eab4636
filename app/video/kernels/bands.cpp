// Scalar reference of the band composition (an inverse lifting step that
// rebuilds a full-width row from a low and a high half-width band row).
#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

void CombineBands_C(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                    int dstPitch) {
    const int n = width / 2;
    if (n <= 0)
        return;
    for (int r = 0; r < rows; ++r) {
        CombineBandsSpan(dst + static_cast<ptrdiff_t>(r) * dstPitch,
                         low + static_cast<ptrdiff_t>(r) * n, high + static_cast<ptrdiff_t>(r) * n,
                         n, 0, n);
    }
}
