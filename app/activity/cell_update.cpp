// UpdateCells_C and the choice of kernel.
#include "app/activity/cell_update.h"

#include <algorithm>

#include "platform/cpu_features.h"

int UpdateCells_C(const CELL_UPDATE& u, const uint8_t* cells, int16_t* background, int16_t* previous,
                  int16_t* stillFor, const int16_t* inRoi, size_t n)
{
    // Rounding toward zero keeps the update symmetric; the background stays
    // in 0..255 levels.
    int changed = 0;
    for (size_t i = 0; i < n; ++i) {
        const int16_t cur = cells[i];
        const int16_t bg = background[i];
        const int16_t d = int16_t((cur << kCellFraction) - bg);
        const int16_t e = int16_t(d - u.shift);
        // A cell changed when its difference, less the picture-wide shift, lies beyond the
        // threshold on either side.
        const int16_t fg = (e > u.threshold) | (e < -u.threshold);
        const int16_t still = (cur - previous[i] <= u.stillLimit) & (previous[i] - cur <= u.stillLimit);
        previous[i] = cur;
        // The still count grows only while a changed cell stays within stillLimit levels of the
        // last frame, up to kMaxStill, and drops to 0 otherwise.
        const int16_t count = fg & still ? int16_t(std::min(stillFor[i] + 1, kMaxStill)) : int16_t(0);
        const int16_t absorbed = count >= u.absorb;
        // Cur 100 against background 5760 units gives d 640; with adapt 4 the step is 40, so the
        // background becomes 5800.
        const int16_t step = int16_t(d >= 0 ? (d >> u.adapt) : -((-d) >> u.adapt));
        const int next = absorbed ? (cur << kCellFraction) : fg ? bg + u.follow : bg + step;
        background[i] = int16_t(std::clamp(next, 0, 255 << kCellFraction));
        stillFor[i] = absorbed ? int16_t(0) : count;
        changed += fg & (1 - absorbed) & inRoi[i];
    }
    return changed;
}

CellUpdateKernel ActiveCellUpdate()
{
#if defined(__x86_64__) || defined(__i386__)
    // The static picks the kernel on the first call only.
    static const CellUpdateKernel chosen = AllowedSimdLevel() >= SimdLevel::Sse2 ? UpdateCells_SSE2 : UpdateCells_C;
    return chosen;
#else
    return UpdateCells_C;
#endif
}
