// The luma plane at a reduced size: the mean of each cell (a box filter),
// the input of the activity model. Cells are an even number of rows high,
// so each holds as many lines of the top field as of the bottom one and an
// interlaced frame's field motion does not show in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct REDUCED_LUMA {
    int width = 0, height = 0;  // in cells
    int cellWidth = 0, cellHeight = 0;  // in pixels
    std::vector<uint8_t> cells;  // width * height means, rounded
};

// The cell size for a picture: 8 x 8 pixels from 640 wide (D1), 4 x 4 from
// 256 (CIF), else 2 x 2.
void CellSizeFor(int width, int height, int* cellWidth, int* cellHeight);

// Reduces the luma plane (width x height, stride bytes a row). Pixels right
// of and below the last whole cell are left out. out is empty when the
// picture holds no whole cell.
void ReduceLuma(const uint8_t* luma, ptrdiff_t stride, int width, int height, REDUCED_LUMA* out);

// The row kernel: for `cells` cells of cellWidth x rows pixels (a power of
// two of them, at most 64), their rounded means into means[0..cells). The
// SIMD ones take cells 4 or 8 pixels wide and hand others to the scalar one.
using CellMeanKernel = void (*)(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth,
                                uint8_t* means);
void CellMeans_C(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint8_t* means);
#if defined(__x86_64__) || defined(__i386__)
void CellMeans_SSE2(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint8_t* means);
void CellMeans_AVX2(const uint8_t* src, ptrdiff_t stride, int rows, int cells, int cellWidth, uint8_t* means);
#endif
// The kernel in use (the scalar one under QUORVEX_CPU=none), chosen once.
CellMeanKernel ActiveCellMeans();
const char* ActiveCellMeansName();

// log2 of a cell's pixels (cellWidth * rows, a power of two).
inline int CellShift(int cellWidth, int rows)
{
    int shift = 0;
    while ((1 << shift) < cellWidth * rows)
        ++shift;
    return shift;
}
