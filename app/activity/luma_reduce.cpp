// ReduceLuma: the rounded cell means of each row of cells by the chosen kernel.
#include "app/activity/luma_reduce.h"

#include "platform/cpu_features.h"

void CellSizeFor(int width, int height, int* cellWidth, int* cellHeight)
{
    // A picture less than two cells high gets cells 2 rows high: width 720 and height 12 give 8 x
    // 2 cells.
    const int side = width >= 640 ? 8 : width >= 256 ? 4 : 2;
    *cellWidth = side;
    *cellHeight = height >= 2 * side ? side : 2;
}

void CellMeans_C(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint8_t* means)
{
    const int shift = CellShift(cellWidth, rows);
    // Half a cell is added before the shift so means round to nearest: an 8 x 8 cell has shift 6
    // and adds 32.
    const uint32_t half = shift > 0 ? 1u << (shift - 1) : 0;
    for (int c = 0; c < cells; ++c) {
        uint32_t s = 0;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* p = src + r * stride + c * cellWidth;
            for (int k = 0; k < cellWidth; ++k)
                s += p[k];
        }
        means[c] = uint8_t((s + half) >> shift);
    }
}

CellMeanKernel ActiveCellMeans()
{
#if defined(__x86_64__) || defined(__i386__)
    // The widest allowed kernel wins, AVX2 before SSE2 before the scalar one, chosen once.
    static const CellMeanKernel chosen = AllowedSimdLevel() >= SimdLevel::Avx2   ? CellMeans_AVX2
                                         : AllowedSimdLevel() >= SimdLevel::Sse2 ? CellMeans_SSE2
                                                                                 : CellMeans_C;
    return chosen;
#else
    return CellMeans_C;
#endif
}

const char* ActiveCellMeansName()
{
#if defined(__x86_64__) || defined(__i386__)
    // Names the kernel by comparing its pointer with each known kernel.
    if (ActiveCellMeans() == CellMeans_AVX2)
        return "avx2";
    if (ActiveCellMeans() == CellMeans_SSE2)
        return "sse2";
#endif
    return "c";
}

void ReduceLuma(const uint8_t* luma, ptrdiff_t stride, int width, int height, REDUCED_LUMA* out)
{
    int cw = 0, ch = 0;
    CellSizeFor(width, height, &cw, &ch);
    out->cellWidth = cw, out->cellHeight = ch;
    // A null plane or a non-positive size gives zero cells and an empty result; 100 x 50 pixels
    // give 2 x 2 cells, 50 x 25 of them.
    out->width = luma && width > 0 ? width / cw : 0;
    out->height = luma && height > 0 ? height / ch : 0;
    if (out->width == 0 || out->height == 0) {
        out->width = out->height = 0;
        out->cells.clear();
        return;
    }
    out->cells.resize(size_t(out->width) * size_t(out->height));
    const CellMeanKernel means = ActiveCellMeans();
    // Each row of cells starts cellHeight pixel rows below the one before; pixel rows below the
    // last whole row of cells are never read.
    for (int y = 0; y < out->height; ++y)
        means(luma + ptrdiff_t(y) * ch * stride, stride, ch, out->width, cw,
              out->cells.data() + size_t(y) * size_t(out->width));
}
