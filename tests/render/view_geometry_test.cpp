// The view transform: the displayed rectangle per picture size and mode,
// zoom about the pointer, the clamped pan, 1:1 and the zoom limit.
#include <gtest/gtest.h>

#include <cmath>

#include "app/render/view_geometry.h"

TEST(ViewGeometry, DisplayedRectanglePerSizeAndMode)
{
    const struct {
        int w, h;
        AspectMode mode;
        int areaW, areaH;
        PANE_RECT expected;
    } cases[] = {
        // The Part's stretch.
        {704, 576, AspectMode::Fill, 1920, 1080, {0, 0, 1920, 1080}},
        {352, 288, AspectMode::Fill, 763, 528, {0, 0, 763, 528}},
        // True proportions: 4:3 over the active 704 samples.
        {704, 576, AspectMode::True, 1920, 1080, {240, 0, 1680, 1080}},     // PAL D1
        {704, 480, AspectMode::True, 1920, 1080, {240, 0, 1680, 1080}},     // NTSC D1
        {352, 288, AspectMode::True, 1920, 1080, {240, 0, 1680, 1080}},     // CIF
        {704, 288, AspectMode::True, 1920, 1080, {240, 0, 1680, 1080}},     // 2CIF
        {720, 576, AspectMode::True, 1920, 1080, {223, 0, 1696, 1080}},     // 720 wide: 4:3 * 720/704
        {720, 480, AspectMode::True, 1920, 1080, {223, 0, 1696, 1080}},
        {1920, 1080, AspectMode::True, 1920, 1080, {0, 0, 1920, 1080}},     // square samples
        {1920, 1080, AspectMode::True, 763, 528, {0, 49, 763, 478}},
        {704, 576, AspectMode::True, 763, 528, {29, 0, 733, 528}},          // the Part's pane
        // One sample per pixel's proportions.
        {704, 576, AspectMode::Square, 1920, 1080, {300, 0, 1620, 1080}},
        {704, 480, AspectMode::Square, 1920, 1080, {168, 0, 1752, 1080}},
        {704, 288, AspectMode::Square, 1920, 1080, {0, 147, 1920, 932}},
        {720, 576, AspectMode::Square, 1920, 1080, {285, 0, 1635, 1080}},
        {1920, 1080, AspectMode::Square, 1920, 1080, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << int(c.mode) << " in " << c.areaW
                                        << "x" << c.areaH);
        const PANE_RECT fit = FitRect(c.mode, c.w, c.h, DisplayAspect(c.w, c.h), c.areaW, c.areaH);
        EXPECT_EQ(fit, c.expected) << fit.left << "," << fit.top << "," << fit.right << "," << fit.bottom;
        VIEW_STATE s;
        s.mode = c.mode;
        const VIEW_GEOMETRY g = ComputeViewGeometry(s, c.w, c.h, DisplayAspect(c.w, c.h), c.areaW, c.areaH);
        EXPECT_EQ(g.visible, c.expected);
    }
}

TEST(ViewGeometry, ZoomAboutThePointerKeepsTheSampleThere)
{
    const VIEW_FRAME f{704, 573, 4.0 / 3.0 * 576 / 573, 1918, 1078};
    const struct {
        AspectMode mode;
        double from, to, px, py;
    } cases[] = {
        {AspectMode::True, 1.0, 2.0, 959, 539},  {AspectMode::True, 2.0, 5.0, 700, 300},
        {AspectMode::Fill, 1.0, 3.0, 100, 900},  {AspectMode::Square, 4.0, 2.0, 1200, 200},
        {AspectMode::True, 3.0, 8.0, 1500, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.px << "," << c.py);
        VIEW_STATE s;
        s.mode = c.mode;
        ZoomAbout(s, f, c.from, c.px, c.py);
        const VIEW_GEOMETRY a = ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
        ZoomAbout(s, f, c.to, c.px, c.py);
        const VIEW_GEOMETRY b = ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
        EXPECT_DOUBLE_EQ(s.zoom, c.to);
        EXPECT_NEAR((c.px - a.x) / a.w * f.srcW, (c.px - b.x) / b.w * f.srcW, 1e-6);
        EXPECT_NEAR((c.py - a.y) / a.h * f.srcH, (c.py - b.y) / b.h * f.srcH, 1e-6);
    }
}

TEST(ViewGeometry, PanIsClampedAndZoomIsBounded)
{
    const VIEW_FRAME f{704, 576, 4.0 / 3.0, 763, 528};
    VIEW_STATE s;
    s.mode = AspectMode::True;
    // Not zoomed: nothing moves.
    PanBy(s, f, 300, -200);
    VIEW_GEOMETRY g = ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    EXPECT_EQ(g.visible, (PANE_RECT{29, 0, 733, 528}));
    // Zoomed: the picture's edges stop at the area's edges.
    ZoomAbout(s, f, 4.0, 381, 264);
    PanBy(s, f, 1e6, 1e6);
    g = ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    EXPECT_DOUBLE_EQ(g.x, 0.0);
    EXPECT_DOUBLE_EQ(g.y, 0.0);
    PanBy(s, f, -1e6, -1e6);
    g = ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    EXPECT_NEAR(g.x + g.w, 763.0, 1e-9);
    EXPECT_NEAR(g.y + g.h, 528.0, 1e-9);
    EXPECT_EQ(g.visible, (PANE_RECT{0, 0, 763, 528}));
    // At most 16 pixels per sample, never below the fit; 1:1 is one row per pixel.
    ZoomAbout(s, f, 1000.0, 0, 0);
    EXPECT_NEAR(ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH).magnification, kMaxZoom, 1e-9);
    EXPECT_TRUE(ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH).blocks);
    ZoomAbout(s, f, 0.1, 0, 0);
    EXPECT_DOUBLE_EQ(s.zoom, 1.0);
    s.zoom = OneToOneZoom(s.mode, f);
    g = ComputeViewGeometry(s, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    EXPECT_NEAR(g.magnification, 1.0, 1e-9);
    EXPECT_FALSE(g.blocks);
    // Bad states come back valid.
    s.zoom = std::nan("");
    s.centerX = -5;
    ClampView(s, f);
    EXPECT_DOUBLE_EQ(s.zoom, 1.0);
    EXPECT_DOUBLE_EQ(s.centerX, 0.5);
}
