// The render path: crop and destination rectangles, the switch to the
// fallback after a failed render, held pictures, and the real Yuy2 surface.
#include <gtest/gtest.h>

#include <vector>

#include "app/render/render_path.h"
#include "app/render/yuy2_surface.h"

namespace {

class RecordingSurface : public CRenderSurface {
public:
    int Init(CPaneImage* pane) override
    {
        ++inits;
        return initResult && pane ? 1 : 0;
    }
    int InitWithoutWindow() override
    {
        ++reinits;
        return reinitResult;
    }
    int Render(const PANE_RECT& d, const PANE_RECT& s, const uint8_t*, int, int) override
    {
        dst = d;
        src = s;
        ++renders;
        return renderResult;
    }
    void DestroyDDraw() override { ++destroys; }

    int initResult = 1, reinitResult = 1, renderResult = 1;
    int inits = 0, reinits = 0, renders = 0, destroys = 0;
    PANE_RECT dst, src;
};

struct Fixture {
    Fixture()
    {
        pane.Resize(765, 530);
        path.SetFormatListener([this](bool fb) { formats.push_back(fb); });
    }
    CPaneImage pane;
    RecordingSurface surface;
    std::atomic<int> fallback{0};
    CRenderPath path{&surface, &pane, &fallback};
    std::vector<bool> formats;
};

}  // namespace

TEST(RenderPath, SourceCropAndDestination)
{
    const struct {
        int w, h, top;
    } cases[] = {{704, 576, 3}, {720, 576, 2}, {352, 288, 2}, {704, 480, 0}, {1920, 1080, 0}};
    Fixture f;
    f.path.InitRenderer();
    std::vector<uint8_t> pic(1920 * 1080 * 2);
    for (const auto& c : cases) {
        f.path.RenderPicture(c.w, c.h, nullptr, pic.data(), true);
        EXPECT_EQ(f.surface.src, (PANE_RECT{0, c.top, c.w, c.h})) << c.w << "x" << c.h;
        EXPECT_EQ(f.surface.dst, (PANE_RECT{0, 0, 763, 528}));
    }
}

TEST(RenderPath, FailedRenderAndInitMoveToTheFallback)
{
    Fixture f;
    f.path.InitRenderer();
    EXPECT_EQ(f.fallback.load(), 0);
    EXPECT_EQ(f.formats, (std::vector<bool>{false}));

    f.surface.renderResult = 0;
    f.surface.reinitResult = 0;
    std::vector<uint8_t> yuy2(704 * 480 * 2, 0x80), bgr(704 * 480 * 3, 0x40);
    f.path.RenderPicture(704, 480, bgr.data(), yuy2.data(), true);
    EXPECT_EQ(f.surface.reinits, 1);
    EXPECT_EQ(f.fallback.load(), 1);
    EXPECT_EQ(f.formats, (std::vector<bool>{false, true}));
    EXPECT_FALSE(f.path.HasHeldPicture());  // the failed picture is not kept

    // Next picture goes through the fallback drawing: the pane shows it.
    f.path.RenderPicture(704, 480, bgr.data(), nullptr, true);
    int w = 0, h = 0;
    const auto px = f.pane.Snapshot(&w, &h);
    EXPECT_EQ(px[(10 * size_t(w) + 10) * 4], 0x40);
    EXPECT_EQ(px[(529 * size_t(w) + 764) * 4], 0);  // outside the destination
    std::vector<uint8_t> held;
    HeldFormat format;
    ASSERT_TRUE(f.path.CopyHeldPicture(held, &w, &h, &format));
    EXPECT_EQ(held.size(), 1013760u);
    EXPECT_EQ(format, HeldFormat::Bgr24);

    // Recovery on the next open.
    f.path.InitRenderer();
    EXPECT_EQ(f.fallback.load(), 0);
    f.path.RepaintHeldPicture();  // a Bgr24 copy does not suit the surface
    EXPECT_FALSE(f.path.HasHeldPicture());
}

TEST(RenderPath, FallbackFollowsTheViewAndTheAdjustments)
{
    Fixture f;
    f.surface.initResult = 0;
    f.path.InitRenderer();
    ASSERT_EQ(f.fallback.load(), 1);
    // 704 x 480 Bgr24: even rows orange, odd rows a darker red.
    const int w = 704, h = 480;
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
            p[0] = 40, p[1] = 90, p[2] = y % 2 ? 100 : 200;
        }
    struct SHOWN {
        std::vector<uint8_t> px;
        int w = 0;
        const uint8_t* At(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    };
    auto draw = [&](const DISPLAY_ADJUST& adjust) {
        VIEW_SETTINGS view;
        view.state.mode = AspectMode::True;
        view.adjust = adjust;
        f.path.SetView(view);
        f.path.RenderPicture(w, h, bgr.data(), nullptr, false);
        SHOWN s;
        int ph = 0;
        s.px = f.pane.Snapshot(&s.w, &ph);
        return s;
    };
    // 4:3 in the 763 x 528 area: 704 wide from 29, black beside it.
    const SHOWN plain = draw({});
    EXPECT_EQ(plain.At(20, 264)[2], 0);
    EXPECT_EQ(plain.At(20, 264)[3], 0xFF);
    EXPECT_EQ(plain.At(400, 0)[2], 200);
    EXPECT_EQ(plain.At(400, 2)[2], 100);

    const SHOWN grey = draw({0, 100, 100, 0, DisplayDeinterlace::None});
    EXPECT_EQ(grey.At(400, 0)[0], grey.At(400, 0)[2]);
    EXPECT_EQ(grey.At(400, 0)[1], grey.At(400, 0)[2]);
    const SHOWN bright = draw({40, 100, 100, 100, DisplayDeinterlace::None});
    EXPECT_GT(bright.At(400, 0)[1], plain.At(400, 0)[1] + 60);
    EXPECT_EQ(bright.At(20, 264)[1], 0);
    // De-interlace: one field doubled, or the two blended, on every row.
    const SHOWN doubled = draw({0, 100, 100, 100, DisplayDeinterlace::LineDouble});
    const SHOWN blended = draw({0, 100, 100, 100, DisplayDeinterlace::Blend});
    for (int y = 0; y < 520; ++y) {  // the last row has no next to blend
        ASSERT_EQ(doubled.At(400, y)[2], 200) << y;
        ASSERT_EQ(blended.At(400, y)[2], 150) << y;
    }
}

TEST(RenderPath, HeldPictureSizesAndRepaint)
{
    Fixture f;
    f.path.InitRenderer();
    std::vector<uint8_t> yuy2(704 * 480 * 2, 0x33);
    f.path.RenderPicture(704, 480, nullptr, yuy2.data(), true);
    std::vector<uint8_t> held;
    int w = 0, h = 0;
    HeldFormat format;
    ASSERT_TRUE(f.path.CopyHeldPicture(held, &w, &h, &format));
    EXPECT_EQ(held.size(), 675840u);
    EXPECT_EQ(format, HeldFormat::Yuy2);
    const int renders = f.surface.renders;
    f.path.RepaintHeldPicture();
    EXPECT_EQ(f.surface.renders, renders + 1);
    f.path.DropHeldPicture();
    f.path.RepaintHeldPicture();
    EXPECT_EQ(f.surface.renders, renders + 1);
}

TEST(Yuy2Surface, ScalesTheCroppedPictureIntoThePane)
{
    CPaneImage pane;
    pane.Resize(200, 100);
    CYuy2Surface surface;
    ASSERT_EQ(surface.Init(&pane), 1);
    // 64 x 32 picture: grey rows except 3 white rows on top (cropped away).
    const int w = 64, h = 32;
    std::vector<uint8_t> yuy2(size_t(w) * h * 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            yuy2[size_t(y) * w * 2 + size_t(x) * 2] = y < 3 ? 235 : 126;
            yuy2[size_t(y) * w * 2 + size_t(x) * 2 + 1] = 128;
        }
    }
    ASSERT_EQ(surface.Render({0, 0, 198, 98}, {0, 3, w, h}, yuy2.data(), w, h), 1);
    int pw = 0, ph = 0;
    const auto px = pane.Snapshot(&pw, &ph);
    for (int y : {0, 50, 97}) {
        const uint8_t* p = &px[(size_t(y) * pw + 100) * 4];
        EXPECT_NEAR(p[0], 128, 3) << y;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
    }
    EXPECT_EQ(px[(99 * size_t(pw) + 199) * 4], 0);  // strip outside stays black
    // Bad rectangles are refused, not drawn.
    EXPECT_EQ(surface.Render({0, 0, 300, 98}, {0, 0, w, h}, yuy2.data(), w, h), 0);
    EXPECT_EQ(surface.Render({0, 0, 198, 98}, {0, 0, w, h + 1}, yuy2.data(), w, h), 0);
    surface.DestroyDDraw();
    EXPECT_EQ(surface.Render({0, 0, 198, 98}, {0, 0, w, h}, yuy2.data(), w, h), 0);
    EXPECT_EQ(surface.InitWithoutWindow(), 1);
}
