// The grid's time axis and views on hand-made cameras: picks in clips,
// gaps and overlaps, moves across clips, offsets and steps.
#include <gtest/gtest.h>

#include "app/grid/grid_model.h"

namespace {

// A clip of n frames every stepMs from startMs.
GRID_CLIP Clip(int64_t startMs, int n, int64_t stepMs = 200)
{
    std::vector<int64_t> ms;
    for (int i = 0; i < n; ++i)
        ms.push_back(startMs + i * stepMs);
    GRID_CLIP c = ClipFromSpan(startMs, n * stepMs, n);
    EXPECT_EQ(c.frameMs, ms);
    return c;
}

// Camera 0: 0..2 s and 5..7 s (a gap); camera 1: from 3 s; camera 2: two
// clips that overlap by one second.
std::vector<GRID_CAMERA> Cameras()
{
    GRID_CAMERA a{"1", {Clip(0, 10), Clip(5000, 10)}};
    GRID_CAMERA b{"2", {Clip(3000, 20)}};
    GRID_CAMERA c{"3", {Clip(0, 10), Clip(1000, 10)}};
    return {a, b, c};
}

TEST(GridTimeline, PicksTheLastFrameAtOrBeforeOrNoRecording)
{
    const auto cameras = Cameras();
    struct Case {
        int camera;
        int64_t ms;
        bool recording;
        GRID_POS pos;
        int64_t nextMs;
    } cases[] = {
        {0, 0, true, {0, 0}, -1},        {0, 199, true, {0, 0}, -1},    {0, 200, true, {0, 1}, -1},
        {0, 1999, true, {0, 9}, -1},     {0, 2000, false, {}, 5000},    {0, 4999, false, {}, 5000},
        {0, 5000, true, {1, 0}, -1},     {0, 6999, true, {1, 9}, -1},   {0, 7000, false, {}, -1},
        {1, 0, false, {}, 3000},         {1, -5, false, {}, 3000},      {1, 3400, true, {0, 2}, -1},
        {2, 900, true, {0, 4}, -1},      {2, 1000, true, {1, 0}, -1},   {2, 1900, true, {1, 4}, -1},
    };
    for (const Case& c : cases) {
        const GRID_PICK p = PickAt(cameras[size_t(c.camera)], c.ms);
        EXPECT_EQ(p.recording, c.recording) << c.camera << " at " << c.ms;
        EXPECT_EQ(p.pos, c.pos) << c.camera << " at " << c.ms;
        EXPECT_EQ(p.nextMs, c.nextMs) << c.camera << " at " << c.ms;
        if (p.recording) {
            EXPECT_EQ(p.frameMs, TimeOf(cameras[size_t(c.camera)], p.pos));
        }
    }
}

TEST(GridTimeline, FrameTimesFromWholeSecondsAndMovesAcrossClips)
{
    // A clip that begins inside a second: its frames there are the second's last.
    const GRID_CLIP c = ClipFromSeconds({10, 10, 11, 11, 11, 11, 11, 12});
    EXPECT_EQ(c.frameMs, (std::vector<int64_t>{10600, 10800, 11000, 11200, 11400, 11600, 11800, 12000}));
    EXPECT_EQ(c.endMs, 12200);

    const auto cameras = Cameras();
    GRID_POS p{0, 8};
    EXPECT_EQ(MoveFrames(cameras[0], &p, 3), 3);
    EXPECT_EQ(p, (GRID_POS{1, 1}));
    EXPECT_EQ(MoveFrames(cameras[0], &p, -2), -2);
    EXPECT_EQ(p, (GRID_POS{0, 9}));
    EXPECT_EQ(MoveFrames(cameras[0], &p, 100), 10);  // stops at the last frame
    EXPECT_EQ(p, (GRID_POS{1, 9}));
    EXPECT_EQ(MoveFrames(cameras[0], &p, -100), -19);
    EXPECT_EQ(p, (GRID_POS{0, 0}));
    EXPECT_EQ(LastBefore(cameras[0], 4000), (GRID_POS{0, 9}));
    EXPECT_FALSE(LastBefore(cameras[0], 0).Valid());
}

// The words snapshots and exports state the offset in.
TEST(GridModel, OffsetText)
{
    const struct {
        GRID_OFFSET offset;
        const char* text;
    } cases[] = {{{0, false}, ""}, {{0, true}, ""}, {{40, false}, "+40 ms"}, {{-1, true}, "-1 frame"}, {{3, true}, "+3 frames"}};
    for (const auto& c : cases)
        EXPECT_EQ(GridOffsetText(c.offset), c.text);
}

TEST(GridModel, OffsetsMoveOnlyTheirView)
{
    CGridModel m;
    m.SetCameras(Cameras());
    m.SetViewCount(3);
    const int64_t t = 5400;
    EXPECT_EQ(m.Pick(0, t).pos, (GRID_POS{1, 2}));
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 12}));

    m.SetOffset(1, {-400, false});
    EXPECT_EQ(m.Pick(0, t).pos, (GRID_POS{1, 2}));
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 10}));
    EXPECT_EQ(m.Pick(2, t).recording, false);
    m.SetOffset(1, {3, true});
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 15}));
    EXPECT_EQ(m.Pick(0, t).pos, (GRID_POS{1, 2}));

    // An ms offset shifts the next recording into common time.
    m.SetOffset(1, {500, false});
    EXPECT_EQ(m.Pick(1, 0).nextMs, 2500);
}

TEST(GridModel, StepsTheActiveViewAndTheOthersFollow)
{
    CGridModel m;
    m.SetCameras(Cameras());
    m.SetViewCount(2);
    m.SetOffset(1, {-100, false});
    // Forward to camera 0's last frame before its gap, then over the gap
    // to its next clip; back again.
    int64_t t = m.Step(0, 1700, +1);
    EXPECT_EQ(t, 1800);
    t = m.Step(0, t, +1);
    EXPECT_EQ(t, 5000);
    EXPECT_EQ(m.Pick(0, t).pos, (GRID_POS{1, 0}));
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 9}));  // 4900 on its own clock
    t = m.Step(0, t, -1);
    EXPECT_EQ(t, 1800);
    EXPECT_FALSE(m.Pick(1, t).recording);
    EXPECT_EQ(m.Step(0, 0, -1), 0);  // nothing before the first frame

    // The view with the offset steps its own frames: 3100 on its clock.
    t = m.Step(1, 3200, +1);
    EXPECT_EQ(t, 3300);
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 1}));
    t = m.Step(1, t, -1);
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 0}));
    // From no recording: forward to its first frame.
    EXPECT_EQ(m.Pick(1, m.Step(1, 0, +1)).pos, (GRID_POS{0, 0}));

    // A frame offset: the step lands on the next frame of that view too.
    m.SetOffset(1, {2, true});
    t = m.Step(1, 3000, +1);
    EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 3}));
}

TEST(GridModel, StepAloneChangesOnlyThatViewsOffset)
{
    for (bool frames : {false, true}) {
        CGridModel m;
        m.SetCameras(Cameras());
        m.SetViewCount(2);
        m.SetOffset(1, {0, frames});
        const int64_t t = 5400;
        ASSERT_TRUE(m.StepAlone(1, t, +1));
        ASSERT_TRUE(m.StepAlone(1, t, +1));
        ASSERT_TRUE(m.StepAlone(1, t, -1));
        EXPECT_EQ(m.Pick(1, t).pos, (GRID_POS{0, 13})) << frames;
        EXPECT_EQ(m.Pick(0, t).pos, (GRID_POS{1, 2})) << frames;
        EXPECT_EQ(m.View(1).offset, (GRID_OFFSET{frames ? 1 : 200, frames}));
        EXPECT_EQ(m.View(0).offset, GRID_OFFSET{});
    }
}

}  // namespace
