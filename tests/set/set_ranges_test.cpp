// BuildLanes on hand-made clips: joins, gaps, overlaps and their edges.
#include <gtest/gtest.h>

#include "app/set/set_ranges.h"

namespace {

// cameraOrder takes the name's first character and fileName joins the name and the start in
// seconds, so Clip("1", 10, ...) is named "110" and starts at 10000 ms.
SET_CLIP Clip(const char* camera, int64_t startS, int64_t lengthMs, bool timed = true)
{
    SET_CLIP c;
    c.cameraName = camera;
    c.cameraOrder = camera[0];
    c.haveTime = timed;
    c.startMs = startS * 1000;
    c.durationMs = lengthMs;
    c.fileName = std::string(camera) + std::to_string(startS);
    return c;
}

// Clips up to 2 s apart join into one covered range, while 3 s apart makes a gap; in the contained
// case each inner clip counts as its own overlap with the long one.
TEST(SetRanges, JoinsGapsAndOverlaps)
{
    struct Case {
        const char* what;
        std::vector<SET_CLIP> clips;
        size_t covered, gaps, overlaps;
    } cases[] = {
        {"back to back", {Clip("1", 0, 10000), Clip("1", 10, 10000)}, 1, 0, 0},
        {"2 s apart joins", {Clip("1", 0, 10000), Clip("1", 12, 5000)}, 1, 0, 0},
        {"3 s apart is a gap", {Clip("1", 0, 10000), Clip("1", 13, 5000)}, 2, 1, 0},
        {"a second's rounding is no overlap", {Clip("1", 0, 10900), Clip("1", 10, 5000)}, 1, 0, 0},
        {"overlap", {Clip("1", 0, 10000), Clip("1", 5, 10000)}, 1, 0, 1},
        {"contained clip", {Clip("1", 0, 60000), Clip("1", 10, 5000), Clip("1", 30, 5000)}, 1, 0, 2},
        {"no times: listed, not ranged", {Clip("1", 0, 1000), Clip("1", 50, 1000, false)}, 1, 0, 0},
        {"cameras apart", {Clip("1", 0, 1000), Clip("2", 0, 1000)}, 1, 0, 0},
    };
    for (Case& c : cases) {
        // BuildLanes is given the clips in SortClips order.
        SortClips(c.clips);
        const auto lanes = BuildLanes(c.clips);
        ASSERT_FALSE(lanes.empty()) << c.what;
        EXPECT_EQ(lanes[0].covered.size(), c.covered) << c.what;
        EXPECT_EQ(lanes[0].gaps.size(), c.gaps) << c.what;
        EXPECT_EQ(lanes[0].overlaps.size(), c.overlaps) << c.what;
    }
}

TEST(SetRanges, GapAndOverlapBounds)
{
    // The 100 s clip ends at 110 s, 20 s before the next one, so there is a gap; the 130 s and 135
    // s clips overlap from 135 s to the first one's end at 140 s and together cover 130 s to 145
    // s.
    std::vector<SET_CLIP> clips{Clip("1", 100, 10000), Clip("1", 130, 10000), Clip("1", 135, 10000)};
    SortClips(clips);
    const auto lanes = BuildLanes(clips);
    ASSERT_EQ(lanes.size(), 1u);
    ASSERT_EQ(lanes[0].gaps.size(), 1u);
    EXPECT_EQ(lanes[0].gaps[0].startMs, 110000);
    EXPECT_EQ(lanes[0].gaps[0].endMs, 130000);
    ASSERT_EQ(lanes[0].covered.size(), 2u);
    EXPECT_EQ(lanes[0].covered[1].startMs, 130000);
    EXPECT_EQ(lanes[0].covered[1].endMs, 145000);
    ASSERT_EQ(lanes[0].overlaps.size(), 1u);
    EXPECT_EQ(lanes[0].overlaps[0].range.startMs, 135000);
    EXPECT_EQ(lanes[0].overlaps[0].range.endMs, 140000);
    // first and second are 1 and 2, the positions of the 130 s and 135 s clips in the sorted
    // vector.
    EXPECT_EQ(lanes[0].overlaps[0].first, 1u);
    EXPECT_EQ(lanes[0].overlaps[0].second, 2u);
}

}  // namespace
