// The view transform's arithmetic.
#include "app/render/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

bool PalOrNtscHeight(int h)
{
    return h == 576 || h == 288 || h == 144 || h == 480 || h == 240 || h == 120;
}

// The active width of a PAL/NTSC width, 0 for other widths.
int ActiveWidth(int w)
{
    // The full and the active width of each size give the same result, e.g. 720 and 704 both give
    // 704.
    switch (w) {
    case 704: case 720: return 704;
    case 352: case 360: return 352;
    case 176: case 180: return 176;
    default: return 0;
    }
}

}  // namespace

double DisplayAspect(int w, int h)
{
    if (w <= 0 || h <= 0)
        return 4.0 / 3.0;
    const int active = ActiveWidth(w);
    // For a broadcast size 4:3 spans the active width, so the full frame is slightly wider; e.g.
    // 720 x 576 gives 4/3 * 720/704 ≈ 1.364. Other sizes use square pixels, and non-positive sizes
    // get 4:3.
    if (active && PalOrNtscHeight(h))
        return 4.0 / 3.0 * double(w) / double(active);
    return double(w) / double(h);
}

PANE_RECT FitRect(AspectMode mode, int srcW, int srcH, double aspect, int areaW, int areaH)
{
    if (areaW <= 0 || areaH <= 0 || srcW <= 0 || srcH <= 0)
        return {};
    if (mode == AspectMode::Fill)
        return {0, 0, areaW, areaH};
    // Square uses the source's pixel ratio, other fitting modes the given aspect; the limiting
    // side is filled and the other centred, e.g. aspect 4/3 in 1000 x 600 gives width 800 at x =
    // 100.
    const double a = mode == AspectMode::Square ? double(srcW) / double(srcH) : aspect;
    int w = areaW, h = areaH;
    if (double(areaW) > a * double(areaH))
        w = std::max(1, int(std::lround(a * double(areaH))));
    else
        h = std::max(1, int(std::lround(double(areaW) / a)));
    const int x = (areaW - w) / 2, y = (areaH - h) / 2;
    return {x, y, x + w, y + h};
}

double MaxZoom(AspectMode mode, const VIEW_FRAME& f)
{
    const PANE_RECT fit = FitRect(mode, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    if (fit.Height() <= 0)
        return 1.0;
    // fitMag is pane rows per source row at zoom 1; the cap keeps fitMag * zoom at or below
    // kMaxZoom, but zoom never drops below 1.
    const double fitMag = double(fit.Height()) / double(f.srcH);
    return std::max(1.0, kMaxZoom / fitMag);
}

double OneToOneZoom(AspectMode mode, const VIEW_FRAME& f)
{
    const PANE_RECT fit = FitRect(mode, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    if (fit.Height() <= 0)
        return 1.0;
    // The zoom at which one source row covers one pane row; e.g. 576 source rows fitted into 288
    // give 2, then clamped to 1..MaxZoom.
    return std::clamp(double(f.srcH) / double(fit.Height()), 1.0, MaxZoom(mode, f));
}

namespace {

// One axis: the picture's origin for size s (fitted size fit * zoom) in an
// area of length n, with the source point c at the area's centre, clamped.
double Origin(double n, double s, double c)
{
    // A picture smaller than the area is centred; a larger one puts c at the middle and is then
    // clamped between n - s and 0 so no gap shows at either edge.
    if (s <= n)
        return (n - s) / 2.0;
    return std::clamp(n / 2.0 - c * s, n - s, 0.0);
}

// The centre that gives origin o.
double CenterOf(double n, double s, double o) { return s > 0 ? (n / 2.0 - o) / s : 0.5; }

}  // namespace

void ClampView(VIEW_STATE& state, const VIEW_FRAME& f)
{
    // Non-finite values are reset first; the centres are then passed through Origin and back, so
    // they match the clamped placement, e.g. any centre on an unzoomed picture becomes 0.5.
    if (!std::isfinite(state.zoom))
        state.zoom = 1.0;
    state.zoom = std::clamp(state.zoom, 1.0, MaxZoom(state.mode, f));
    const PANE_RECT fit = FitRect(state.mode, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    const double w = fit.Width() * state.zoom, h = fit.Height() * state.zoom;
    if (!std::isfinite(state.centerX) || !std::isfinite(state.centerY))
        state.centerX = state.centerY = 0.5;
    state.centerX = w > 0 ? CenterOf(f.areaW, w, Origin(f.areaW, w, state.centerX)) : 0.5;
    state.centerY = h > 0 ? CenterOf(f.areaH, h, Origin(f.areaH, h, state.centerY)) : 0.5;
}

VIEW_GEOMETRY ComputeViewGeometry(const VIEW_STATE& in, int srcW, int srcH, double aspect, int areaW,
                                  int areaH)
{
    VIEW_GEOMETRY g;
    g.srcW = srcW;
    g.srcH = srcH;
    const VIEW_FRAME f{srcW, srcH, aspect, areaW, areaH};
    VIEW_STATE s = in;
    ClampView(s, f);
    const PANE_RECT fit = FitRect(s.mode, srcW, srcH, aspect, areaW, areaH);
    if (fit.Width() <= 0 || fit.Height() <= 0)
        return g;
    // At zoom 1 the integer fitted rectangle is used directly and the centre plays no part.
    if (s.zoom == 1.0) {
        g.x = fit.left, g.y = fit.top, g.w = fit.Width(), g.h = fit.Height();
    } else {
        g.w = fit.Width() * s.zoom;
        g.h = fit.Height() * s.zoom;
        g.x = Origin(areaW, g.w, s.centerX);
        g.y = Origin(areaH, g.h, s.centerY);
    }
    // visible is the placed picture rounded to pixels and clipped to the area; magnification is
    // pane rows per source row, and blocks turns on once it exceeds kBlockZoom.
    g.visible = {std::max(0, int(std::floor(g.x + 0.5))), std::max(0, int(std::floor(g.y + 0.5))),
                 std::min(areaW, int(std::floor(g.x + g.w + 0.5))),
                 std::min(areaH, int(std::floor(g.y + g.h + 0.5)))};
    if (g.visible.Width() <= 0 || g.visible.Height() <= 0)
        g.visible = {};
    g.magnification = g.h / double(srcH);
    g.blocks = g.magnification > kBlockZoom + 1e-9;
    return g;
}

void ZoomAbout(VIEW_STATE& state, const VIEW_FRAME& f, double zoom, double px, double py)
{
    const VIEW_GEOMETRY g = ComputeViewGeometry(state, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    if (g.w <= 0 || g.h <= 0)
        return;
    // u, v is the point under px, py as a fraction of the picture; after the zoom change the
    // origin is chosen so the same fraction lands on px, py again, then clamped.
    const double u = (px - g.x) / g.w, v = (py - g.y) / g.h;
    ClampView(state, f);
    const double z = std::clamp(zoom, 1.0, MaxZoom(state.mode, f));
    // g.w / state.zoom recovers the fitted width, since the clamp above leaves the zoom that g was
    // computed with.
    const double w = g.w / state.zoom * z, h = g.h / state.zoom * z;
    state.zoom = z;
    state.centerX = CenterOf(f.areaW, w, px - u * w);
    state.centerY = CenterOf(f.areaH, h, py - v * h);
    ClampView(state, f);
}

void PanBy(VIEW_STATE& state, const VIEW_FRAME& f, double dx, double dy)
{
    const VIEW_GEOMETRY g = ComputeViewGeometry(state, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    if (g.w <= 0 || g.h <= 0)
        return;
    // Panning moves the picture's origin by dx, dy pane pixels and converts that back to a centre;
    // the clamp stops it at the edges.
    state.centerX = CenterOf(f.areaW, g.w, g.x + dx);
    state.centerY = CenterOf(f.areaH, g.h, g.y + dy);
    ClampView(state, f);
}
