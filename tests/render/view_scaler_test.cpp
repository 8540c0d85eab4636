// The view scaler: every kernel variant against the scalar reference, the
// whole draw with each set, 1:1 as an exact copy, blocks above 4x, black
// beside the picture, and adjustments that change the pane only.
#include <gtest/gtest.h>

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "app/render/render_path.h"
#include "app/render/view_scaler.h"
#include "app/render/yuy2_surface.h"

namespace {

// A seed and length always give the same bytes, each the low 8 bits of one mt19937 draw, so a
// failure reproduces from the seed in the trace.
std::vector<uint8_t> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// A new scaler per call keeps state from carrying over between draws. Every pane byte starts as
// 0x5A, so a comparison can see pixels the draw left alone. The target area leaves 2 columns at
// the right and 2 rows at the bottom outside it.
std::vector<uint8_t> DrawWith(const VIEW_KERNEL_SET* k, const VIEW_SETTINGS& view, const std::vector<uint8_t>& pic,
                              int w, int h, int pw, int ph)
{
    CViewScaler scaler;
    scaler.SetKernels(k);
    std::vector<uint8_t> pane(size_t(pw) * ph * 4, 0x5A);
    EXPECT_TRUE(scaler.Draw(view, {0, 0, w, h}, pic.data(), w, h, pane.data(), pw * 4, pw, ph, {0, 0, pw - 2, ph - 2}));
    return pane;
}

}  // namespace

TEST(ViewKernels, EveryVariantEqualsTheScalarReference)
{
    int count = 0;
    const VIEW_KERNEL_SET* const* sets = SupportedViewKernelSets(&count);
    const VIEW_KERNEL_SET& ref = ScalarViewKernels();
    const unsigned seed = 20261218;
    // Starting at 1 leaves sets[0] uncompared; each other set is checked against
    // ScalarViewKernels.
    for (int s = 1; s < count; ++s) {
        const VIEW_KERNEL_SET& k = *sets[s];
        for (int n : {1, 7, 8, 9, 31, 64, 333, 1921}) {
            SCOPED_TRACE(testing::Message() << k.isa << " n=" << n << " seed=" << seed);
            // There are about half as many source samples as outputs, as in a 2x upscale: n = 7
            // gives srcN = 5. raw holds srcN + 1 samples plus 3 spare bytes for the offset of 3
            // taken when n is odd.
            const int srcN = n / 2 + 2;
            const std::vector<uint8_t> raw = Noise(size_t(srcN + 1) * 4 + 3, seed + unsigned(n));
            const uint32_t* src = reinterpret_cast<const uint32_t*>(raw.data() + 3 * (n % 2));  // misaligned too
            std::vector<uint32_t> source(src, src + srcN + 1);
            std::vector<int32_t> idx(static_cast<size_t>(n));
            std::vector<uint16_t> frac(size_t(n) + 8);
            std::mt19937 rng(seed + 1);
            // Indices fall in [0, srcN) and fractions in [0, 127]; for even n they stay unsorted,
            // so the kernels also meet indices in random order.
            for (int i = 0; i < n; ++i)
                idx[size_t(i)] = int32_t(rng() % unsigned(srcN)), frac[size_t(i)] = uint16_t(rng() % 128);
            if (n % 2)  // ascending, as an upscale maps them, up to the last sample
                std::sort(idx.begin(), idx.end()), idx[size_t(n - 1)] = srcN - 1;
            // The one element past n starts as 7 in both vectors; because the whole vectors are
            // compared, a variant may not write beyond n unless the reference does the same.
            std::vector<uint32_t> a(size_t(n) + 1, 7), b(size_t(n) + 1, 7);
            ref.filterCols(a.data(), source.data(), idx.data(), frac.data(), n);
            k.filterCols(b.data(), source.data(), idx.data(), frac.data(), n);
            EXPECT_EQ(a, b) << "filterCols";
            // a and b are reused as they are, and they are equal whenever filterCols matched.
            ref.nearestCols(a.data(), source.data(), idx.data(), n);
            k.nearestCols(b.data(), source.data(), idx.data(), n);
            EXPECT_EQ(a, b) << "nearestCols";
            const std::vector<uint8_t> ra = Noise(size_t(n) * 4, seed + 2), rb = Noise(size_t(n) * 4, seed + 3);
            ADJUST_TABLES tables;
            BuildAdjustTables({-30, 170, 60, 220, DisplayDeinterlace::None}, &tables);
            std::vector<uint8_t> ta(size_t(n) * 4 + 1, 3), tb(size_t(n) * 4 + 1, 3);
            // The count n * 2 covers the n * 4 input bytes at 2 bytes each; the extra byte set to
            // 3 must come out alike in both.
            ref.toneRow(ta.data(), ra.data(), n * 2, tables);
            k.toneRow(tb.data(), ra.data(), n * 2, tables);
            EXPECT_EQ(ta, tb) << "toneRow";
            // These are both ends of the 0..127 fraction range, the smallest step and the
            // midpoint.
            for (int f : {0, 1, 64, 127}) {
                std::vector<uint8_t> x(size_t(n) * 4 + 1, 9), y(size_t(n) * 4 + 1, 9);
                ref.interpolateRow(x.data(), ra.data(), rb.data(), n * 4, f);
                k.interpolateRow(y.data(), ra.data(), rb.data(), n * 4, f);
                EXPECT_EQ(x, y) << "interpolateRow f=" << f;
            }
        }
    }
}

TEST(ViewScaler, WholeDrawIsTheSameWithEveryKernelSet)
{
    int count = 0;
    const VIEW_KERNEL_SET* const* sets = SupportedViewKernelSets(&count);
    // The 803 x 451 pane gives an 801 x 449 area, and every pane byte must match the scalar draw,
    // border and unwritten bytes included.
    const int w = 352, h = 288;
    const std::vector<uint8_t> pic = Noise(size_t(w) * h * 2, 5);
    // views[0] keeps the default settings; views[3] changes only the adjustments.
    VIEW_SETTINGS views[4];
    views[1].state = {AspectMode::True, 2.5, 0.3, 0.7};
    views[2].state = {AspectMode::Square, 6.0, 0.99, 0.01};  // blocks, a corner
    views[3].adjust = {30, 140, 80, 150, DisplayDeinterlace::Blend};
    for (const VIEW_SETTINGS& view : views) {
        const std::vector<uint8_t> ref = DrawWith(&ScalarViewKernels(), view, pic, w, h, 803, 451);
        for (int s = 1; s < count; ++s)
            EXPECT_EQ(DrawWith(sets[s], view, pic, w, h, 803, 451), ref) << sets[s]->isa;
    }
}

TEST(ViewScaler, OneToOneCopiesAndBlocksRepeatSamples)
{
    const int w = 176, h = 144;
    const std::vector<uint8_t> pic = Noise(size_t(w) * h * 2, 11);
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    // The expected pixels are libyuv's own YUY2 to ARGB conversion, so the 1:1 draw must reproduce
    // it byte for byte.
    libyuv::YUY2ToARGB(pic.data(), w * 2, argb.data(), w * 4, w, h);
    // Square samples in an area of the picture's size: each pixel is its sample.
    VIEW_SETTINGS view;
    view.state.mode = AspectMode::Square;
    const std::vector<uint8_t> pane = DrawWith(nullptr, view, pic, w, h, w + 2, h + 2);
    // Rows are compared one by one because the pane's stride is (w + 2) * 4 bytes and argb's is w
    // * 4.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(&pane[size_t(y) * (w + 2) * 4], &argb[size_t(y) * w * 4], size_t(w) * 4), 0) << y;
    // The 2-pixel border stays black.
    EXPECT_EQ(std::memcmp(&pane[(size_t(h) * (w + 2) + 5) * 4], "\0\0\0\xFF", 4), 0);
    // 8x in the top left corner: 8 x 8 blocks of one sample each.
    view.state = {AspectMode::Square, 8.0, 0.0, 0.0};
    // Pane pixel (x, y) must equal sample (x / 8, y / 8); for example, (17, 9) shows sample (2,
    // 1).
    const std::vector<uint8_t> big = DrawWith(nullptr, view, pic, w, h, w + 2, h + 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(std::memcmp(&big[(size_t(y) * (w + 2) + x) * 4], &argb[(size_t(y / 8) * w + x / 8) * 4], 4), 0)
                << x << "," << y;
}

TEST(ViewScaler, LetterboxIsBlackAndAdjustmentsChangeOnlyThePane)
{
    const int w = 704, h = 576;
    std::vector<uint8_t> pic(size_t(w) * h * 2);
    for (size_t i = 0; i < pic.size(); i += 2)
        pic[i] = 120, pic[i + 1] = 128;  // mid grey
    const std::vector<uint8_t> before = pic;
    CPaneImage pane;
    pane.Resize(1000, 500);
    CYuy2Surface surface;
    std::atomic<int> fallback{0};
    CRenderPath path(&surface, &pane, &fallback);
    path.InitRenderer();
    VIEW_SETTINGS view;
    view.state.mode = AspectMode::True;
    path.SetView(view);
    path.RenderPicture(w, h, nullptr, pic.data(), true);
    int pw = 0, ph = 0;
    std::vector<uint8_t> plain = pane.Snapshot(&pw, &ph);
    // This reads the second byte of a pixel, which is green in libyuv's B, G, R, A order: 0 in the
    // letterbox and above 100 in the grey picture.
    auto px = [&](const std::vector<uint8_t>& p, int x, int y) { return p[(size_t(y) * pw + x) * 4 + 1]; };
    // 4:3 (573 rows shown) in 998 x 498: 667 wide from 165.
    EXPECT_EQ(px(plain, 164, 250), 0);
    // The 998 - 667 = 331 spare columns put 165 on the left, so columns 165 to 831 are picture and
    // columns 164 and 832 are letterbox.
    EXPECT_GT(px(plain, 165, 250), 100);
    EXPECT_EQ(px(plain, 832, 250), 0);
    EXPECT_GT(px(plain, 831, 250), 100);
    view.adjust.brightness = 60;
    path.SetView(view);
    // Only the adjustment changed, and the redraw comes from the held copy with no new picture
    // rendered; at the centre green must rise by more than the 60, while column 164 stays 0.
    path.RepaintHeldPicture();
    const std::vector<uint8_t> bright = pane.Snapshot(&pw, &ph);
    EXPECT_GT(px(bright, 500, 250), px(plain, 500, 250) + 60);
    EXPECT_EQ(px(bright, 164, 250), 0);
    // The picture and the held copy are what was decoded.
    EXPECT_EQ(pic, before);
    std::vector<uint8_t> held;
    int hw = 0, hh = 0;
    HeldFormat format;
    ASSERT_TRUE(path.CopyHeldPicture(held, &hw, &hh, &format));
    EXPECT_EQ(held, before);
}

TEST(ViewScaler, BordersAreBlackAgainAfterAnyOtherDrawing)
{
    // Repeated draws leave the black borders alone and change the picture's
    // rectangle only; any other drawing into the pane in between (the
    // stretched path, the idle picture) makes the next draw black them again.
    const int w = 704, h = 576;
    const std::vector<uint8_t> pic(size_t(w) * h * 2, 0x80);
    CPaneImage pane;
    pane.Resize(1000, 500);
    CYuy2Surface surface;
    std::atomic<int> fallback{0};
    CRenderPath path(&surface, &pane, &fallback);
    path.InitRenderer();
    path.SetIdlePicture(std::vector<uint8_t>(16 * 16 * 4, 0xC0), 16, 16);
    VIEW_SETTINGS letterbox;
    letterbox.state.mode = AspectMode::True;
    // This reads green at (20, 250), inside the left letterbox.
    auto border = [&] {
        int pw = 0, ph = 0;
        return pane.Snapshot(&pw, &ph)[(size_t(250) * pw + 20) * 4 + 1];
    };
    // The first step renders with default settings and the second paints the 16 x 16 idle picture;
    // both draw into the pane between letterbox draws.
    const std::function<void()> others[] = {
        [&] { path.SetView({}), path.RenderPicture(w, h, nullptr, pic.data(), false); },
        [&] { path.PaintIdlePicture(); },
    };
    for (const auto& other : others) {
        // The view is set on each pass because the first step leaves default settings in place.
        path.SetView(letterbox);
        path.RenderPicture(w, h, nullptr, pic.data(), false);
        // Emptying the changed rectangle here makes the next TakeChanged report the second draw
        // alone.
        pane.TakeChanged();
        path.RenderPicture(w, h, nullptr, pic.data(), false);
        EXPECT_EQ(border(), 0);
        // Only the picture changed: 4:3 (573 rows) in 998 x 498, 667 wide from 165.
        EXPECT_EQ(pane.TakeChanged(), (PANE_RECT{165, 0, 832, 498}));
        other();
        path.SetView(letterbox);
        path.RenderPicture(w, h, nullptr, pic.data(), false);
        EXPECT_EQ(border(), 0);
    }
}
