// CViewScaler.
#include "app/render/view_scaler.h"

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Scales the whole picture's display aspect by the crop's share of each axis. Example: a 720x576
// picture cropped to 360x576 gets half the full aspect. An empty crop or picture gives 4:3.
double SourceAspect(int w, int h, const PANE_RECT& src)
{
    if (src.Width() <= 0 || src.Height() <= 0 || w <= 0 || h <= 0)
        return 4.0 / 3.0;
    return DisplayAspect(w, h) * double(src.Width()) / double(w) * double(h) / double(src.Height());
}

namespace {

// Source sample positions of the n pane pixels from first on, for a
// picture at origin o of size s over srcN samples: bilinear (index and
// weight 0..127 toward the next sample) or nearest (weight 0).
void MapAxis(int first, int n, double o, double s, int srcN, bool nearest, int32_t* idx, uint16_t* frac)
{
    // step is source samples per area pixel; u is the centre of pane pixel first + i mapped into
    // the source.
    const double step = double(srcN) / s;
    for (int i = 0; i < n; ++i) {
        const double u = (first + i + 0.5 - o) * step;
        if (nearest) {
            idx[i] = std::clamp(int(std::floor(u)), 0, srcN - 1);
            frac[i] = 0;
            continue;
        }
        // Subtracting 0.5 puts sample centres on whole numbers, and the clamp holds edge pixels on
        // the first or last sample. Example: step 0.5 (2x), origin 0, pane pixel 1 gives u 0.75, c
        // 0.25, index 0, weight 32.
        const double c = std::clamp(u - 0.5, 0.0, double(srcN - 1));
        int x0 = int(c);
        int f = int(std::lround((c - x0) * 128.0));
        // Rounding can reach 128, which a 7-bit weight cannot hold, so it becomes the next sample
        // with weight 0.
        if (f >= 128)
            ++x0, f = 0;
        // The last sample has no right neighbour to blend toward, so it is shown unblended.
        if (x0 >= srcN - 1)
            x0 = srcN - 1, f = 0;
        idx[i] = x0;
        frac[i] = uint16_t(f);
    }
}

// Opaque black in B, G, R, A byte order: alpha 0xFF, colour bytes 0. x1 and y1 are exclusive.
void Black(uint8_t* p, int stride, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(p + size_t(y) * size_t(stride));
        std::fill(row + x0, row + x1, 0xFF000000u);
    }
}

}  // namespace

void CViewScaler::Convert(const VIEW_KERNEL_SET& k, const VIEW_SETTINGS& view, const PANE_RECT& src,
                          const uint8_t* yuy2, int w, int h, int r0, int r1, int c0, int cw)
{
    const DISPLAY_ADJUST& a = view.adjust;
    const bool tones = !a.NeutralTones();
    // The tables are rebuilt only when the adjustment differs from the one they were built for, so
    // an unchanged adjustment costs nothing per frame.
    if (tones && (!m_tablesSet || !(m_tablesFor == a))) {
        BuildAdjustTables(a, &m_tables);
        m_tablesFor = a;
        m_tablesSet = true;
    }
    const size_t pitch = size_t(w) * 2;
    const int x = src.left + c0;
    uint8_t* work = Room(m_work, size_t(cw) * 2 + 64);
    // With no tones and no deinterlacing, the whole region is converted in one libyuv call
    // straight from the picture.
    if (!tones && a.deinterlace == DisplayDeinterlace::None) {
        // The region in one call, then the spare column.
        libyuv::YUY2ToARGB(yuy2 + size_t(src.top + r0) * pitch + size_t(x) * 2, int(pitch),
                           reinterpret_cast<uint8_t*>(m_argb.data()), m_argbStride * 4, cw, r1 - r0 + 1);
        for (int r = r0; r <= r1; ++r) {
            uint32_t* out = m_argb.data() + size_t(r - r0) * size_t(m_argbStride);
            // The spare column repeats the last converted pixel, so a filter reading idx + 1 at
            // the right edge gets that pixel again.
            out[cw] = out[cw - 1];
        }
        return;
    }
    for (int r = r0; r <= r1; ++r) {
        const int pr = src.top + r;
        const uint8_t* row = yuy2 + size_t(pr) * pitch + size_t(x) * 2;
        if (a.deinterlace == DisplayDeinterlace::LineDouble) {
            // Clearing bit 0 makes each odd row show the even row above it.
            row = yuy2 + size_t(pr & ~1) * pitch + size_t(x) * 2;
        } else if (a.deinterlace == DisplayDeinterlace::Blend && pr + 1 < h) {
            const uint8_t* next = row + pitch;
            for (int i = 0; i < cw * 2; ++i)
                work[i] = uint8_t((row[i] + next[i] + 1) >> 1);
            row = work;
        }
        if (tones) {
            // The tone kernel reads row (the picture or the blended work row) and writes work, and
            // it allows both to be the same buffer.
            k.toneRow(work, row, cw * 2, m_tables);
            row = work;
        }
        uint32_t* out = m_argb.data() + size_t(r - r0) * size_t(m_argbStride);
        libyuv::YUY2ToARGB(row, cw * 2, reinterpret_cast<uint8_t*>(out), m_argbStride * 4, cw, 1);
        out[cw] = out[cw - 1];
    }
}

bool CViewScaler::Draw(const VIEW_SETTINGS& view, const PANE_RECT& src, const uint8_t* yuy2, int w, int h,
                       uint8_t* pixels, int stride, int pw, int ph, const PANE_RECT& area, bool paneKept)
{
    // An odd src.left is refused because each Yuy2 pixel pair shares its chroma, so conversion
    // must start on a pair.
    if (!yuy2 || w <= 0 || h <= 0 || src.left < 0 || src.top < 0 || src.right > w || src.bottom > h ||
        src.Width() <= 0 || src.Height() <= 0 || src.left % 2 || area.left < 0 || area.top < 0 ||
        area.right > pw || area.bottom > ph || area.Width() <= 0 || area.Height() <= 0)
        return false;
    const VIEW_KERNEL_SET& k = m_kernels ? *m_kernels : ActiveViewKernels();
    const int sw = src.Width(), sh = src.Height();
    m_geometry = ComputeViewGeometry(view.state, sw, sh, SourceAspect(w, h, src), area.Width(), area.Height());
    const VIEW_GEOMETRY& g = m_geometry;
    const PANE_RECT v = g.visible;
    const int vw = v.Width(), vh = v.Height();
    // Pane pixels of the visible rectangle.
    const int left = area.left + v.left, top = area.top + v.top;
    const BORDERS borders{pixels, stride, pw, ph, PANE_RECT{left, top, left + vw, top + vh}};
    m_changed = borders.picture;
    // Borders are refilled when the pane was not kept, or when the buffer, its size or the
    // picture's place changed. In that case the whole pane counts as changed.
    if (!paneKept || !(borders == m_borders)) {
        Black(pixels, stride, 0, 0, pw, top);
        Black(pixels, stride, 0, top + vh, pw, ph);
        Black(pixels, stride, 0, top, left, top + vh);
        Black(pixels, stride, left + vw, top, pw, top + vh);
        m_changed = PANE_RECT{0, 0, pw, ph};
    }
    m_borders = borders;
    // When nothing is visible, the borders are still filled and the draw still counts as done.
    if (vw <= 0 || vh <= 0)
        return true;

    const bool nearest = g.blocks;
    int32_t* colIdx = Room(m_colIdx, size_t(vw));
    uint16_t* colFrac = Room(m_colFrac, size_t(vw) + 8);
    int32_t* rowIdx = Room(m_rowIdx, size_t(vh));
    uint16_t* rowFrac = Room(m_rowFrac, size_t(vh));
    MapAxis(v.left, vw, g.x, g.w, sw, nearest, colIdx, colFrac);
    MapAxis(v.top, vh, g.y, g.h, sh, nearest, rowIdx, rowFrac);

    // The source region on screen, even columns for Yuy2.
    const int c0 = colIdx[0] & ~1;
    int c1 = std::min(sw - 1, colIdx[vw - 1] + 1);
    int cw = c1 - c0 + 1;
    // An odd width grows by one column if the source has room, else shrinks by one. Example: sw
    // 720, indices 101..199 give c0 100, c1 200, cw 101; 100 + 101 + 1 <= 720, so cw becomes 102.
    if (cw % 2)
        cw = c0 + cw + 1 <= sw ? cw + 1 : cw - 1;
    // If shrinking left no columns, up to two columns from c0 are used.
    if (cw <= 0)
        cw = std::min(2, sw - c0);
    const int r0 = rowIdx[0], r1 = std::min(sh - 1, rowIdx[vh - 1] + 1);
    // One extra pixel per row holds the spare column that Convert writes.
    m_argbStride = cw + 1;
    Room(m_argb, size_t(m_argbStride) * size_t(r1 - r0 + 1));
    Convert(k, view, src, yuy2, w, h, r0, r1, c0, std::max(cw, 1));
    // Indices become relative to the converted region and are capped at its last column, so a read
    // at idx + 1 lands at most on the spare column.
    for (int i = 0; i < vw; ++i)
        colIdx[i] = std::min(colIdx[i] - c0, cw - 1);

    auto argbRow = [&](int r) { return m_argb.data() + size_t(r - r0) * size_t(m_argbStride); };
    auto paneRow = [&](int y) {
        return reinterpret_cast<uint32_t*>(pixels + size_t(top + y) * size_t(stride)) + left;
    };
    // In block mode, a pane row mapped to the same source row as the row above copies that row
    // instead of sampling again.
    if (nearest) {
        int last = -1;
        for (int y = 0; y < vh; ++y) {
            if (rowIdx[y] == last)
                std::memcpy(paneRow(y), paneRow(y - 1), size_t(vw) * 4);
            else
                k.nearestCols(paneRow(y), argbRow(rowIdx[y]), colIdx, vw);
            last = rowIdx[y];
        }
        return true;
    }
    // Two slots hold horizontally scaled source rows. As y rises the row indices do not fall, so a
    // pair of rows slides down and each row is mostly scaled once.
    uint32_t* rows = Room(m_rows, size_t(vw) * 2);
    int held[2] = {-1, -1};
    // Returns a held row, or scales r into the slot not holding avoid, so a and b for one pane row
    // never overwrite each other.
    auto scaled = [&](int r, int avoid) -> const uint32_t* {
        for (int s = 0; s < 2; ++s)
            if (held[s] == r)
                return rows + size_t(s) * size_t(vw);
        const int s = held[0] == avoid ? 1 : 0;
        held[s] = r;
        uint32_t* out = rows + size_t(s) * size_t(vw);
        k.filterCols(out, argbRow(r), colIdx, colFrac, vw);
        return out;
    };
    for (int y = 0; y < vh; ++y) {
        const int r = rowIdx[y], f = rowFrac[y];
        // With weight 0 only one row is needed: avoid -2 matches no slot, so slot 0 is reused and
        // b is a.
        const uint32_t* a = scaled(r, f ? r + 1 : -2);
        const uint32_t* b = f ? scaled(r + 1, r) : a;
        k.interpolateRow(reinterpret_cast<uint8_t*>(paneRow(y)), reinterpret_cast<const uint8_t*>(a),
                         reinterpret_cast<const uint8_t*>(b), vw * 4, f);
    }
    return true;
}
