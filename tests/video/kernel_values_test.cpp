// Worked values of the conversion kernels, run on the scalar reference and
// on every variant of this CPU, and the run-time choice of variants.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/kernels.h"

namespace {

// Every set of this CPU that has the kernel, the scalar one first.
template <typename Fn>
std::vector<std::pair<const char*, Fn>> AllOf(Fn VIDEO_KERNEL_SET::*member) {
    std::vector<std::pair<const char*, Fn>> out;
    int count = 0;
    const VIDEO_KERNEL_SET* const* sets = SupportedKernelSets(&count);
    for (int i = 0; i < count; ++i)
        if (sets[i]->*member)
            out.emplace_back(sets[i]->isa, sets[i]->*member);
    return out;
}

// With ut = 2U - 255 and vt = (205V >> 7) - 204 (U or V 128: 1; V 0: -204;
// U 0: -255; V 255: 204): B = Y + ut, G = ((2Y - vt) >> 1) - (25ut >> 7),
// R = Y + vt, each saturated to 0..255.
TEST(KernelValues, Bgr24CornerCases) {
    struct CASE { uint8_t y, u, v, b, g, r; };
    const CASE cases[] = {
        {0, 128, 128, 1, 0, 1},          // G: (-1 >> 1) - 0 = -1 -> 0
        {255, 128, 128, 255, 254, 255},  // B, R: 256 -> 255; G: 509 >> 1 = 254
        {128, 128, 128, 129, 127, 129},  // G: 255 >> 1 = 127
        {255, 255, 128, 255, 205, 255},  // ut 255; G: 254 - (6375 >> 7) = 254 - 49
        {0, 128, 0, 1, 102, 0},          // vt -204; G: 204 >> 1 = 102; R: -204 -> 0
        {0, 0, 255, 0, 0, 204},          // ut -255, vt 204; G: -102 - (-6375 >> 7) = -52 -> 0
    };
    for (auto [isa, fn] : AllOf(&VIDEO_KERNEL_SET::convertToBgr24)) {
        for (const CASE& c : cases) {
            // A 48 x 2 picture of one colour, so every variant's main loop runs.
            const int w = 48, h = 2;
            std::vector<uint8_t> y(w * h, c.y), u(w / 2, c.u), v(w / 2, c.v), out(w * h * 3);
            fn(out.data(), w * 3, y.data(), u.data(), v.data(), w, w / 2, w, h);
            for (int px = 0; px < w * h; ++px) {
                ASSERT_EQ(out[3 * px + 0], c.b) << isa << " Y" << +c.y << " U" << +c.u << " V" << +c.v;
                ASSERT_EQ(out[3 * px + 1], c.g) << isa << " Y" << +c.y << " U" << +c.u << " V" << +c.v;
                ASSERT_EQ(out[3 * px + 2], c.r) << isa << " Y" << +c.y << " U" << +c.u << " V" << +c.v;
            }
        }
    }
}

TEST(KernelValues, Yuy2SharesChromaRowBetweenTwoLumaRows) {
    const int w = 64, h = 4;
    std::vector<uint8_t> y(w * h), u(w / 2 * h / 2), v(w / 2 * h / 2);
    for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<uint8_t>(100 + i), v[i] = static_cast<uint8_t>(200 - i);
    for (auto [isa, fn] : AllOf(&VIDEO_KERNEL_SET::convertToYuy2)) {
        std::vector<uint8_t> out(w * 2 * h);
        fn(out.data(), w * 2, y.data(), u.data(), v.data(), w, w / 2, w, h);
        for (int row = 0; row < h; ++row)
            for (int i = 0; i < w / 2; ++i) {
                const uint8_t* q = &out[row * w * 2 + 4 * i];
                const std::array<uint8_t, 4> want = {y[row * w + 2 * i], u[(row / 2) * (w / 2) + i],
                                                     y[row * w + 2 * i + 1], v[(row / 2) * (w / 2) + i]};
                ASSERT_EQ((std::array<uint8_t, 4>{q[0], q[1], q[2], q[3]}), want) << isa << " row " << row;
            }
    }
}

// Low band 100, high band H everywhere: even = 100 + 128 - ((2H + 2) >> 1),
// odd = (2H - 255) + even. H 128: 228 - 129 = 99, 1 + 99 = 100; H 127:
// 228 - 128 = 100, -1 + 100 = 99.
TEST(KernelValues, CombineBandsAlternates) {
    const struct { uint8_t high, even, odd; } cases[] = {{128, 99, 100}, {127, 100, 99}};
    for (auto [isa, fn] : AllOf(&VIDEO_KERNEL_SET::combineBands)) {
        for (const auto& c : cases) {
            const int w = 704, rows = 2;
            std::vector<uint8_t> low(w / 2 * rows, 100), high(w / 2 * rows, c.high), out(w * rows);
            fn(out.data(), low.data(), high.data(), w, rows, w);
            for (int i = 0; i < w * rows; i += 2) {
                ASSERT_EQ(out[i], c.even) << isa << " at " << i;
                ASSERT_EQ(out[i + 1], c.odd) << isa << " at " << i;
            }
        }
    }
}

TEST(KernelValues, MedianOfStripesKeepsLastOddRow) {
    for (auto [isa, fn] : AllOf(&VIDEO_KERNEL_SET::medianDeinterlace)) {
        const int w = 44, h = 8, stride = 48;  // 40 columns treated
        std::vector<uint8_t> plane(stride * h);
        for (int r = 0; r < h; ++r)
            std::memset(&plane[r * stride], (r % 2) ? 255 : 0, stride);
        fn(plane.data(), stride, w, h);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < stride; ++x) {
                const bool treated = r % 2 == 1 && r + 2 < h && x < 40;
                const uint8_t want = (r % 2 && !treated) ? 255 : 0;
                ASSERT_EQ(plane[r * stride + x], want) << isa << " row " << r << " col " << x;
            }
    }
}

// The row 10,10,10,10,10,30,30,30,30,30 across an edge, in all eight lines.
// Eight of its nine steps are flat, so the flat mode applies; its range of 20
// is filtered only below 2 qp: qp 0 and 10 leave it, qp 11 smooths it.
TEST(KernelValues, DeblockFlatModeThreshold) {
    const uint8_t line[10] = {10, 10, 10, 10, 10, 30, 30, 30, 30, 30};
    for (auto [isa, fn] : AllOf(&VIDEO_KERNEL_SET::deblockVerticalEdge)) {
        for (int qp : {0, 10, 11}) {
            std::vector<uint8_t> plane(10 * 8);
            for (int r = 0; r < 8; ++r)
                std::memcpy(&plane[r * 10], line, 10);
            fn(plane.data() + 5, 10, qp);
            for (int r = 0; r < 8; ++r) {
                const uint8_t* s = &plane[r * 10];
                if (qp <= 10) {
                    ASSERT_EQ(std::memcmp(s, line, 10), 0) << isa << " qp " << qp;
                } else {
                    // Smoothed: P = 10,10,10,10 | 10 10 10 10 30 30 30 30 | 30 30 30 30;
                    // s_n = (taps 1,1,2,2,4,2,2,1,1 over P[n-4..n+4] + 8) >> 4, so with
                    // w30 = 1, 2, 4, 6, 10, 12, 14, 15 taps on 30 for n = 1..8:
                    // s_n = (10 * (16 - w30) + 30 * w30 + 8) >> 4 = 11, 13, 15, 18, 23, 25, 28, 29.
                    const uint8_t want[10] = {10, 11, 13, 15, 18, 23, 25, 28, 29, 30};
                    for (int k = 0; k < 10; ++k)
                        ASSERT_EQ(s[k], want[k]) << isa << " qp 11 s" << k;
                }
            }
        }
    }
}

TEST(KernelValues, ScalarSwitchAndNames) {
    const VIDEO_KERNEL_SET none = ChooseKernels("none");
    const VIDEO_KERNEL_SET& c = ScalarKernelSet();
    EXPECT_EQ(none.convertToYuy2, c.convertToYuy2);
    EXPECT_EQ(none.convertToBgr24, c.convertToBgr24);
    EXPECT_EQ(none.combineBands, c.combineBands);
    EXPECT_EQ(none.medianDeinterlace, c.medianDeinterlace);
    EXPECT_EQ(none.deblockPicture, c.deblockPicture);
    const VIDEO_KERNEL_SET sse2 = ChooseKernels("sse2");
    EXPECT_EQ(sse2.convertToBgr24, c.convertToBgr24);  // its first variant needs SSSE3

    const std::string names = VideoKernelNames();
    for (const char* kernel : {"ConvertToYuy2=", "ConvertToBgr24=", "CombineBands=", "MedianDeinterlace=",
                               "DeblockVerticalEdge=", "DeblockHorizontalEdge=", "DeblockPicture="})
        EXPECT_NE(names.find(kernel), std::string::npos) << names;
    EXPECT_EQ(names.find('?'), std::string::npos) << names;
}

}  // namespace

namespace {

// The public entry points give the reference's bytes, whichever variants
// QUORVEX_CPU let them choose; with QUORVEX_CPU=none they are the references.
TEST(KernelValues, EntryPointsFollowTheSwitch) {
    const char* cap = std::getenv("QUORVEX_CPU");
    if (cap && std::strcmp(cap, "none") == 0) {
        const std::string names = VideoKernelNames();
        size_t count = 0;
        for (size_t at = names.find("=c"); at != std::string::npos; at = names.find("=c", at + 1))
            ++count;
        EXPECT_EQ(count, 7u) << names;
    }
    const int w = 720, h = 6;
    std::vector<uint8_t> y(w * h), u(w / 2 * h / 2), v(w / 2 * h / 2);
    for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<uint8_t>(i * 3), v[i] = static_cast<uint8_t>(i * 5);
    std::vector<uint8_t> got(w * h * 3), want(w * h * 3);
    ConvertToYuy2(got.data(), w * 2, y.data(), u.data(), v.data(), w, w / 2, w, h);
    ConvertToYuy2_C(want.data(), w * 2, y.data(), u.data(), v.data(), w, w / 2, w, h);
    EXPECT_EQ(got, want);
    ConvertToBgr24(got.data(), w * 3, y.data(), u.data(), v.data(), w, w / 2, w, h);
    ConvertToBgr24_C(want.data(), w * 3, y.data(), u.data(), v.data(), w, w / 2, w, h);
    EXPECT_EQ(got, want);
    std::vector<uint8_t> planeA = y, planeB = y;
    MedianDeinterlace(planeA.data(), w, w, h);
    MedianDeinterlace_C(planeB.data(), w, w, h);
    EXPECT_EQ(planeA, planeB);
}

}  // namespace
