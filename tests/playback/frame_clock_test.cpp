// The frame clock's milliseconds within a recorded second: frames spread
// evenly over whole seconds, a second the clip begins or ends inside spaced
// as its whole neighbour, and the duration texts.
#include <gtest/gtest.h>

#include <vector>

#include "app/playback/frame_clock.h"

namespace {

// The ms of every frame of a clip whose frames carry these seconds; known:
// how many of them are known (the index still building).
std::vector<int> MsOf(const std::vector<uint32_t>& seconds, size_t known = size_t(-1))
{
    const auto secondOf = [&](int64_t u, uint32_t* s) {
        if (u < 0 || size_t(u) >= std::min(known, seconds.size()))
            return false;
        *s = seconds[size_t(u)];
        return true;
    };
    std::vector<int> ms;
    for (size_t v = 0; v < std::min(known, seconds.size()); ++v)
        ms.push_back(FrameMsInSecond(secondOf, int64_t(v)));
    return ms;
}

std::vector<uint32_t> Seconds(std::initializer_list<std::pair<uint32_t, int>> runs)
{
    std::vector<uint32_t> s;
    for (const auto& [second, frames] : runs)
        s.insert(s.end(), size_t(frames), second);
    return s;
}

TEST(FrameClock, MillisecondsWithinTheRecordedSecond)
{
    const struct {
        const char* name;
        std::vector<uint32_t> seconds;
        size_t known;
        std::vector<int> ms;
    } cases[] = {
        {"whole seconds", Seconds({{7, 4}, {8, 4}, {9, 4}}), size_t(-1),
         {0, 250, 500, 750, 0, 250, 500, 750, 0, 250, 500, 750}},
        // Cut after the start of a second: its frames are that second's last.
        {"begins inside a second", Seconds({{7, 2}, {8, 4}, {9, 4}}), size_t(-1),
         {500, 750, 0, 250, 500, 750, 0, 250, 500, 750}},
        // Ends inside one, or the index has not got further yet.
        {"ends inside a second", Seconds({{7, 4}, {8, 4}, {9, 1}}), size_t(-1),
         {0, 250, 500, 750, 0, 250, 500, 750, 0}},
        {"index still building", Seconds({{7, 4}, {8, 4}, {9, 4}}), 6, {0, 250, 500, 750, 0, 250}},
        // A second with more frames than its neighbour keeps its own spacing.
        {"uneven seconds", Seconds({{7, 2}, {8, 5}, {9, 2}}), size_t(-1),
         {600, 800, 0, 200, 400, 600, 800, 0, 200}},
        {"one partial second", Seconds({{7, 3}}), size_t(-1), {0, 333, 666}},
        // A clock set back: each run of equal seconds counts on its own.
        {"clock set back", Seconds({{9, 2}, {8, 2}, {9, 2}}), size_t(-1), {0, 500, 0, 500, 0, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MsOf(c.seconds, c.known), c.ms);
    }
}

TEST(FrameClock, DurationTexts)
{
    EXPECT_EQ(DurationText(0), "0:00:00.000");
    EXPECT_EQ(DurationText(1300), "0:00:01.300");
    EXPECT_EQ(DurationText(3723004), "1:02:03.004");
    EXPECT_EQ(DurationText(-1500), "-0:00:01.500");
    EXPECT_EQ(DurationText(INT64_MIN).substr(0, 1), "-");
}

}  // namespace
