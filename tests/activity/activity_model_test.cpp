// The activity model's parts: the cell-mean and cell-update kernels against
// the scalar ones, the background against noise, lighting and a leaving
// object, and the segments' hysteresis, gaps and lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "app/activity/activity_model.h"
#include "app/activity/activity_segments.h"
#include "app/activity/cell_update.h"
#include "app/activity/luma_reduce.h"
#include "platform/cpu_features.h"

namespace {

TEST(ActivityKernels, CellMeansMatchScalarOverWidthsRowsStridesAndOffsets)
{
#if defined(__x86_64__) || defined(__i386__)
    std::vector<std::pair<const char*, CellMeanKernel>> kernels = {{"sse2", CellMeans_SSE2}};
    if (CpuSimdLevel() >= SimdLevel::Avx2)
        kernels.push_back({"avx2", CellMeans_AVX2});
    const uint32_t seed = 12345;
    std::mt19937 rng(seed);
    for (int cellWidth : {2, 4, 8}) {
        for (int rows : {2, cellWidth}) {
            for (int cells : {1, 3, 4, 5, 7, 8, 9, 44, 88, 90}) {
                for (int offset : {0, 1, 3}) {
                    const int width = cells * cellWidth;
                    const int stride = width + offset + 5;
                    std::vector<uint8_t> src(size_t(stride) * rows + 32);
                    for (uint8_t& b : src)
                        b = uint8_t(rng());
                    // Some blocks at the extremes, where a sum or its rounding could overflow.
                    std::fill_n(src.begin(), std::min<size_t>(src.size(), size_t(stride)), uint8_t(255));
                    const std::vector<uint8_t> before = src;
                    std::vector<uint8_t> ref(size_t(cells) + 1, 0xA5);
                    CellMeans_C(src.data() + offset, stride, rows, cells, cellWidth, ref.data());
                    for (const auto& [name, kernel] : kernels) {
                        std::vector<uint8_t> simd(size_t(cells) + 1, 0xA5);
                        kernel(src.data() + offset, stride, rows, cells, cellWidth, simd.data());
                        EXPECT_EQ(ref, simd) << "seed " << seed << " cell " << cellWidth << "x" << rows << " cells "
                                             << cells << " offset " << offset << " (" << name << ")";
                    }
                    EXPECT_EQ(src, before);
                }
            }
        }
    }
#else
    GTEST_SKIP() << "no SIMD kernel on this processor";
#endif
}

// The cell update's SIMD kernel against the scalar one, frame after frame
// from the same state, over parameters at their limits.
TEST(ActivityKernels, CellUpdateMatchesScalarOverFramesAndLimits)
{
#if defined(__x86_64__) || defined(__i386__)
    const uint32_t seed = 777;
    std::mt19937 rng(seed);
    struct CASE {
        int shiftLevels, threshold, adapt, absorb;
    };
    const CASE cases[] = {{0, 14, 4, 100}, {-255, 1, 0, 1}, {255, 255, 12, 30000}, {37, 3, 1, 2}, {-9, 40, 7, 5}};
    for (const CASE& c : cases) {
        for (size_t n : {size_t(1), size_t(7), size_t(8), size_t(61), size_t(6336)}) {
            CELL_UPDATE u;
            u.shift = int16_t(c.shiftLevels * (1 << kCellFraction));
            u.threshold = int16_t(c.threshold << kCellFraction);
            u.stillLimit = int16_t(std::max(1, c.threshold / 2));
            u.adapt = c.adapt;
            u.absorb = int16_t(c.absorb);
            u.follow = int16_t(u.shift >= 0 ? (u.shift >> u.adapt) : -((-u.shift) >> u.adapt));
            std::vector<int16_t> bg(n), prev(n), still(n), roi(n);
            for (size_t i = 0; i < n; ++i) {
                bg[i] = int16_t(rng() % (255 * 64 + 1));
                prev[i] = int16_t(rng() % 256);
                still[i] = int16_t(i % 5 == 0 ? kMaxStill - int(rng() % 3) : int(rng() % 200));
                roi[i] = int16_t(rng() % 4 != 0);
            }
            std::vector<int16_t> bg2 = bg, prev2 = prev, still2 = still;
            std::vector<uint8_t> cells(n);
            for (int frame = 0; frame < 12; ++frame) {
                for (size_t i = 0; i < n; ++i)  // still cells, slow drift, jumps, the extremes
                    cells[i] = i % 3 == 0 ? prev[i] : uint8_t(frame % 4 == 3 ? rng() % 2 * 255 : rng());
                const int a = UpdateCells_C(u, cells.data(), bg.data(), prev.data(), still.data(), roi.data(), n);
                const int b =
                    UpdateCells_SSE2(u, cells.data(), bg2.data(), prev2.data(), still2.data(), roi.data(), n);
                ASSERT_EQ(a, b) << "seed " << seed << " case shift " << c.shiftLevels << " n " << n << " frame "
                                << frame;
                ASSERT_EQ(bg, bg2);
                ASSERT_EQ(prev, prev2);
                ASSERT_EQ(still, still2);
            }
        }
    }
#else
    GTEST_SKIP() << "no SIMD kernel on this processor";
#endif
}

TEST(ActivityKernels, ReduceLumaMeansCellsOfBothFields)
{
    // 704 x 576 (D1): 8 x 8 cells; lines of the two fields alternate 40 and
    // 200, so every cell is their mean.
    const int w = 704, h = 576;
    std::vector<uint8_t> y(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        std::fill_n(y.begin() + ptrdiff_t(r) * w, w, uint8_t(r & 1 ? 200 : 40));
    REDUCED_LUMA out;
    ReduceLuma(y.data(), w, w, h, &out);
    EXPECT_EQ(out.width, 88);
    EXPECT_EQ(out.height, 72);
    EXPECT_EQ(out.cellHeight % 2, 0);
    for (uint8_t c : out.cells)
        ASSERT_EQ(c, 120);
    ReduceLuma(y.data(), w, 1, 1, &out);  // not one whole cell
    EXPECT_TRUE(out.cells.empty());
}

// A flat frame of cells (CIF cells) with noise, a lighting offset and a
// dark box over cells [bx, bx + bw) x [by, by + bh).
REDUCED_LUMA Frame(int light, std::mt19937& rng, int bx = -1, int by = 0, int bw = 0, int bh = 0)
{
    REDUCED_LUMA r;
    r.width = 88, r.height = 72, r.cellWidth = 4, r.cellHeight = 4;
    r.cells.resize(size_t(r.width) * r.height);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            int v = 100 + (x + y) % 40 + light + int(rng() % 5) - 2;
            if (bx >= 0 && x >= bx && x < bx + bw && y >= by && y < by + bh)
                v = 30;
            r.cells[size_t(y) * r.width + x] = uint8_t(std::clamp(v, 0, 255));
        }
    }
    return r;
}

TEST(ActivityModel, LightingAndNoiseScoreNothingAndALeavingObjectLeavesNoGhost)
{
    std::mt19937 rng(7);
    CActivityModel model(ACTIVITY_PARAMS{});
    // A lighting ramp of 60 levels over 300 frames, then back, with noise.
    for (int n = 0; n < 600; ++n) {
        const int light = n < 300 ? n / 5 : 60 - (n - 300) / 5;
        ASSERT_EQ(model.Feed(Frame(light, rng)), 0) << "frame " << n;
    }
    // A box of 10 x 8 cells (80 of 6336) on view for 150 frames while the
    // lighting moves on, then gone: the score is its share, then 0 at once.
    for (int n = 0; n < 150; ++n) {
        const uint16_t s = model.Feed(Frame(n / 5, rng, 20 + n / 10, 30, 10, 8));
        ASSERT_EQ(s, (80 * 10000 + 3168) / 6336) << "frame " << n;
    }
    EXPECT_EQ(model.Feed(Frame(30, rng)), 0);
    EXPECT_EQ(model.Feed(Frame(30, rng)), 0);
}

TEST(ActivityModel, RegionCountsOnlyItsCellsAndASizeChangeStartsAgain)
{
    std::mt19937 rng(9);
    ACTIVITY_PARAMS p;
    p.roi = {0, 0, 176, 288};  // the left half of CIF: cells 0..43
    CActivityModel model(p);
    model.Feed(Frame(0, rng));
    EXPECT_EQ(model.Feed(Frame(0, rng, 60, 10, 10, 10)), 0);  // right half
    EXPECT_EQ(model.Feed(Frame(0, rng, 10, 10, 10, 10)), (100 * 10000 + 1584) / 3168);
    REDUCED_LUMA other = Frame(0, rng);
    other.width = 44, other.height = 144;
    EXPECT_EQ(model.Feed(other), 0);
}

TEST(ActivitySegments, HysteresisGapsLengthsAndFramesWithoutPictures)
{
    constexpr uint16_t N = kNoActivityScore;
    struct CASE {
        const char* name;
        std::vector<uint16_t> scores;
        SEGMENT_PARAMS params;
        std::vector<std::pair<long long, long long>> want;
    };
    const SEGMENT_PARAMS base{100, -1, 1, 0};
    const std::vector<CASE> cases = {
        {"below the threshold", {0, 99, 60, 99, 0}, base, {}},
        {"on at the threshold, on while at half", {0, 100, 50, 60, 49, 0}, base, {{1, 3}}},
        {"to the end", {0, 0, 300, 200}, base, {{2, 3}}},
        {"frames without pictures neither start nor end", {0, 150, N, N, 80, 0, N, 200}, base, {{1, 4}, {7, 7}}},
        {"gap bridged", {200, 0, 0, 200, 0}, {100, -1, 1, 2}, {{0, 3}}},
        {"gap too long", {200, 0, 0, 0, 200}, {100, -1, 1, 2}, {{0, 0}, {4, 4}}},
        {"short segment dropped", {200, 0, 0, 200, 200, 200}, {100, -1, 3, 0}, {{3, 5}}},
        {"own low level", {200, 90, 0}, {100, 95, 1, 0}, {{0, 0}}},
    };
    for (const CASE& c : cases) {
        const std::vector<ACTIVITY_SEGMENT> got = FindSegments(c.scores, c.params);
        std::vector<std::pair<long long, long long>> ranges;
        for (const ACTIVITY_SEGMENT& s : got)
            ranges.emplace_back(s.first, s.last);
        EXPECT_EQ(ranges, c.want) << c.name;
    }
    const std::vector<ACTIVITY_SEGMENT> one = FindSegments({0, 300, N, 100, 0}, base);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].peak, 300);
    EXPECT_EQ(one[0].mean, 200);
}

}  // namespace
