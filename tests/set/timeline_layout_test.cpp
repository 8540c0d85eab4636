// The timeline's geometry: time to x and back, lanes, zoom limits, and the
// frame a time falls on.
#include <gtest/gtest.h>

#include <utility>

#include "app/set/timeline_layout.h"

namespace {

TEST(TimelineLayout, MapsTimesAndLanesAndZoomsBetweenAMinuteAndTheWholeSet)
{
    CTimelineLayout t;
    t.SetExtent(1000000, 1000000 + 3600000);  // one hour
    t.SetAxis(50, 1000);
    t.SetLanes(3, 20, 10);
    EXPECT_DOUBLE_EQ(t.XOf(1000000), 50);
    EXPECT_DOUBLE_EQ(t.XOf(1000000 + 3600000), 1050);
    EXPECT_EQ(t.MsAt(550), 1000000 + 1800000);
    EXPECT_EQ(t.LaneAt(19), -1);
    EXPECT_EQ(t.LaneAt(20), 0);
    EXPECT_EQ(t.LaneAt(45), 2);
    EXPECT_EQ(t.LaneAt(50), -1);

    // Zooming in keeps the time under the pointer where it was.
    const int64_t at = t.MsAt(300);
    t.ZoomAbout(at, 4);
    EXPECT_EQ(t.ViewEnd() - t.ViewStart(), 900000);
    EXPECT_NEAR(t.XOf(at), 300, 0.01);
    // Never closer than a minute, never wider than the set, never outside it.
    for (int i = 0; i < 20; ++i)
        t.ZoomAbout(at, 3);
    EXPECT_EQ(t.ViewEnd() - t.ViewStart(), CTimelineLayout::kMinSpanMs);
    t.Pan(-10000000);
    EXPECT_EQ(t.ViewStart(), 1000000);
    for (int i = 0; i < 20; ++i)
        t.ZoomAbout(at, 0.25);
    EXPECT_EQ(t.ViewStart(), 1000000);
    EXPECT_EQ(t.ViewEnd(), 1000000 + 3600000);

    // A set shorter than a minute still spans one.
    t.SetExtent(0, 5000);
    EXPECT_EQ(t.ViewEnd() - t.ViewStart(), CTimelineLayout::kMinSpanMs);
}

TEST(TimelineLayout, FramesAndTimesOfAClip)
{
    SET_CLIP c;
    c.startMs = 10000;
    c.durationMs = 2000;
    c.frames = 50;
    const struct {
        int64_t ms, frame;
    } cases[] = {{9000, 0}, {10000, 0}, {10039, 0}, {10040, 1}, {11000, 25}, {11999, 49}, {20000, 49}};
    for (const auto& k : cases)
        EXPECT_EQ(FrameAtMs(c, k.ms), k.frame) << k.ms;
    EXPECT_EQ(FrameTimeMs(c, 25), 11000);

    // A frame's time (where the timeline marks it) leads back to that frame,
    // also when the span is no multiple of the frames.
    for (const auto& [frames, duration] : {std::pair<int64_t, int64_t>{10, 1999}, {7, 1000}, {25, 3001}, {50, 2000}}) {
        c.frames = frames;
        c.durationMs = duration;
        for (uint32_t f = 0; f < uint32_t(frames); ++f) {
            EXPECT_EQ(FrameAtMs(c, FrameTimeMs(c, f)), f) << frames << " frames over " << duration << " ms";
            if (f > 0)
                EXPECT_EQ(FrameAtMs(c, FrameTimeMs(c, f) - 1), f - 1) << frames << " frames over " << duration << " ms";
        }
    }
    c.frames = 0;
    EXPECT_EQ(FrameAtMs(c, 11000), 0);
}

}  // namespace
