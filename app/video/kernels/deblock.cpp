// Scalar reference of the MPEG-4 deblocking post-filter: the edge filter
// (flat and default mode) and the picture driver shared by all variants.
#include <cstddef>
#include <cstdlib>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

namespace {

// Filters one line of ten pixels across an edge; p is s5, step the distance
// between neighbours. Reads s0..s9, writes s1..s8.
void FilterLine(uint8_t* p, ptrdiff_t step, int qp) {
    int s[10];
    for (int k = 0; k < 10; ++k)
        s[k] = p[(k - 5) * step];

    int flatCount = 0;
    for (int k = 0; k < 9; ++k)
        flatCount += std::abs(s[k] - s[k + 1]) <= 1;

    if (flatCount >= 6) {
        int mx = s[1], mn = s[1];
        for (int k = 2; k <= 8; ++k) {
            mx = s[k] > mx ? s[k] : mx;
            mn = s[k] < mn ? s[k] : mn;
        }
        if (mx - mn >= 2 * qp)
            return;
        const int pm = std::abs(s[0] - s[1]) < qp ? s[0] : s[1];
        const int pM = std::abs(s[8] - s[9]) < qp ? s[9] : s[8];
        int ext[16];  // P[-3 .. 12] at ext[0 .. 15]
        for (int k = 0; k < 4; ++k) {
            ext[k] = pm;
            ext[12 + k] = pM;
        }
        for (int k = 1; k <= 8; ++k)
            ext[k + 3] = s[k];
        const int* P = ext + 3;
        for (int n = 1; n <= 8; ++n) {
            const int sum = P[n - 4] + P[n - 3] + 2 * P[n - 2] + 2 * P[n - 1] + 4 * P[n] +
                            2 * P[n + 1] + 2 * P[n + 2] + P[n + 3] + P[n + 4] + 8;
            p[(n - 5) * step] = static_cast<uint8_t>(sum >> 4);
        }
        return;
    }

    const int e0 = 2 * s[3] - 5 * s[4] + 5 * s[5] - 2 * s[6];
    const int a0 = std::abs(e0);
    if ((a0 >> 3) >= qp)
        return;
    const int a1 = std::abs(2 * s[1] - 5 * s[2] + 5 * s[3] - 2 * s[4]);
    const int a2 = std::abs(2 * s[5] - 5 * s[6] + 5 * s[7] - 2 * s[8]);
    int mn = a0 < a1 ? a0 : a1;
    mn = mn < a2 ? mn : a2;
    int d = (5 * (a0 - mn)) >> 6;
    if (e0 >= 0)
        d = -d;
    const int q = (s[4] - s[5]) / 2;
    if (q >= 0)
        d = d < 0 ? 0 : (d > q ? q : d);
    else
        d = d > 0 ? 0 : (d < q ? q : d);
    p[-step] = SaturateByte(s[4] - d);
    p[0] = SaturateByte(s[5] + d);
}

}  // namespace

void DeblockVerticalEdge_C(uint8_t* p, int stride, int qp) {
    for (int r = 0; r < 8; ++r)
        FilterLine(p + static_cast<ptrdiff_t>(r) * stride, 1, qp);
}

// Filtering each column directly equals transposing, filtering the rows and
// transposing back.
void DeblockHorizontalEdge_C(uint8_t* p, int stride, int qp) {
    for (int c = 0; c < 8; ++c)
        FilterLine(p + c, stride, qp);
}

void DeblockPictureWith(EdgeKernel vertical, EdgeKernel horizontal, uint8_t* y, uint8_t* u,
                        uint8_t* v, int width, int height, const uint8_t* quants) {
    const int mbW = width / 16;
    const int mbH = height / 16;
    if (mbW <= 0 || mbH <= 0)
        return;
    const int strideY = width;
    const int strideC = width / 2;
    auto lumaAt = [&](int by, int bx) {
        return y + static_cast<ptrdiff_t>(8 * by) * strideY + 8 * bx;
    };
    for (int by = 1; by < 2 * mbH; ++by)
        for (int bx = 0; bx < 2 * mbW; ++bx)
            horizontal(lumaAt(by, bx), strideY, quants[(by / 2) * mbW + bx / 2]);
    for (int by = 0; by < 2 * mbH; ++by)
        for (int bx = 1; bx < 2 * mbW; ++bx)
            vertical(lumaAt(by, bx), strideY, quants[(by / 2) * mbW + bx / 2]);

    auto chromaOffset = [&](int cy, int cx) {
        return static_cast<ptrdiff_t>(8 * cy) * strideC + 8 * cx;
    };
    for (int cy = 1; cy < mbH; ++cy)
        for (int cx = 0; cx < mbW; ++cx) {
            const int qp = quants[cy * mbW + cx];
            horizontal(u + chromaOffset(cy, cx), strideC, qp);
            horizontal(v + chromaOffset(cy, cx), strideC, qp);
        }
    for (int cy = 0; cy < mbH; ++cy)
        for (int cx = 1; cx < mbW; ++cx) {
            const int qp = quants[cy * mbW + cx];
            vertical(u + chromaOffset(cy, cx), strideC, qp);
            vertical(v + chromaOffset(cy, cx), strideC, qp);
        }
}

void DeblockPicture_C(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                      const uint8_t* quants) {
    DeblockPictureWith(DeblockVerticalEdge_C, DeblockHorizontalEdge_C, y, u, v, width, height,
                       quants);
}
