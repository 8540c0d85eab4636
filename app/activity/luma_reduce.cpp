// ReduceLuma: cell sums by the chosen kernel, then the rounded means.
#include "app/activity/luma_reduce.h"

#include "platform/cpu_features.h"

void CellSizeFor(int width, int height, int* cellWidth, int* cellHeight)
{
    const int side = width >= 640 ? 8 : width >= 256 ? 4 : 2;
    *cellWidth = side;
    *cellHeight = height >= 2 * side ? side : 2;
}

void CellSums_C(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint32_t* sums)
{
    for (int c = 0; c < cells; ++c)
        sums[c] = 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* p = src + r * stride;
        for (int c = 0; c < cells; ++c) {
            uint32_t s = 0;
            for (int k = 0; k < cellWidth; ++k)
                s += p[c * cellWidth + k];
            sums[c] += s;
        }
    }
}

CellSumKernel ActiveCellSums()
{
#if defined(__x86_64__) || defined(__i386__)
    static const CellSumKernel chosen = AllowedSimdLevel() >= SimdLevel::Sse2 ? CellSums_SSE2 : CellSums_C;
    return chosen;
#else
    return CellSums_C;
#endif
}

const char* ActiveCellSumsName()
{
    return ActiveCellSums() == CellSums_C ? "c" : "sse2";
}

void ReduceLuma(const uint8_t* luma, ptrdiff_t stride, int width, int height, REDUCED_LUMA* out)
{
    int cw = 0, ch = 0;
    CellSizeFor(width, height, &cw, &ch);
    out->cellWidth = cw, out->cellHeight = ch;
    out->width = luma && width > 0 ? width / cw : 0;
    out->height = luma && height > 0 ? height / ch : 0;
    if (out->width == 0 || out->height == 0) {
        out->width = out->height = 0;
        out->cells.clear();
        return;
    }
    out->cells.resize(size_t(out->width) * size_t(out->height));
    const CellSumKernel sums = ActiveCellSums();
    std::vector<uint32_t> row(size_t(out->width));
    // Cells are 2, 4 or 8 pixels a side: the mean is a shift.
    int shift = 0;
    while ((1 << shift) < cw * ch)
        ++shift;
    const uint32_t half = 1u << (shift - 1);
    for (int y = 0; y < out->height; ++y) {
        sums(luma + ptrdiff_t(y) * ch * stride, stride, ch, out->width, cw, row.data());
        uint8_t* dst = out->cells.data() + size_t(y) * size_t(out->width);
        for (int x = 0; x < out->width; ++x)
            dst[x] = uint8_t((row[size_t(x)] + half) >> shift);
    }
}
