// CFrameQueue: head stamp, ownership of records, and the flush that waits
// for a running step.
#include "app/playback/frame_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/playback/player_window.h"

namespace {

// A minimal window for the queue's owner: texts fall back to their defaults and notices are
// dropped; Flush reads its step-in-progress counter.
class NullWindow : public CPlayerWindow {
public:
    std::string GetString(const std::string&, const std::string&, const std::string& d) override
    {
        return d;
    }
    void ShowPlaybackNotice(const std::string&, int) override {}
};

// Only the payload length is set; every other header field is zero.
FRAME_HEADER Header(uint32_t length)
{
    FRAME_HEADER h{};
    h.payloadLength = length;
    return h;
}

}  // namespace

TEST(FrameQueue, HeadStampFollowsTheHeadAndKeepsTheLast)
{
    CFrameQueue q;
    const uint8_t block[16] = {};
    const uint8_t payload[4] = {1, 2, 3, 4};
    EXPECT_EQ(q.PeekVideo(), nullptr);
    // Popping an empty queue still reports success and leaves it empty.
    EXPECT_TRUE(q.PopVideo());  // empty: still true

    ASSERT_TRUE(q.PushVideo(4, 0, {10, 0}, Header(4), block, 0, 1, payload));
    EXPECT_EQ(q.VideoHeadStamp(), (TIME_STAMP{10, 0}));
    ASSERT_TRUE(q.PushVideo(4, 0, {11, 0}, Header(2), block, 0, 2, payload));
    // The head stamp stays with the first record pushed, not the latest one.
    EXPECT_EQ(q.VideoHeadStamp(), (TIME_STAMP{10, 0}));
    EXPECT_EQ(q.VideoCount(), 2);

    q.PopVideo();
    EXPECT_EQ(q.VideoHeadStamp(), (TIME_STAMP{11, 0}));
    EXPECT_EQ(q.PeekVideo()->payloadLength, 2u);
    EXPECT_EQ(q.PeekVideo()->payload[1], 2);
    q.PopVideo();
    // Once the queue is emptied, the stamp keeps that of the last head, {11, 0}.
    EXPECT_EQ(q.VideoHeadStamp(), (TIME_STAMP{11, 0}));
    EXPECT_EQ(q.VideoCount(), 0);

    ASSERT_TRUE(q.PushAudio(4, 0, {3, 0}, Header(4), payload));
    // A payload one byte over AUDIO_RECORD_MAX is refused and the count stays at 1.
    EXPECT_FALSE(q.PushAudio(4, 0, {3, 0}, Header(AUDIO_RECORD_MAX + 1), payload));
    EXPECT_EQ(q.AudioCount(), 1);
    EXPECT_EQ(q.PeekAudio()->payload[3], 4);
    q.SetPrimed(true);
    q.Flush();
    EXPECT_EQ(q.AudioCount(), 0);
    EXPECT_FALSE(q.Primed());
    // Flush empties the audio, clears the primed flag and resets the head stamp to zero.
    EXPECT_EQ(q.VideoHeadStamp(), (TIME_STAMP{}));
}

TEST(FrameQueue, FlushWaitsForTheRunningStepAndPumps)
{
    NullWindow window;
    CFrameQueue q;
    q.SetOwner(&window);
    int pumped = 0;
    q.SetPump([&] { ++pumped; });

    const uint8_t payload[4] = {1, 2, 3, 4};
    ASSERT_TRUE(q.PushAudio(4, 0, {3, 0}, Header(4), payload));
    q.Flush();
    EXPECT_EQ(pumped, 0);  // no step: dropped at once, the window's events wait
    EXPECT_EQ(q.AudioCount(), 0);

    // Marks a step as running; the thread clears it after 60 ms, and Flush has to wait for that.
    window.m_nStepInProgress = 1;
    std::atomic<bool> cleared{false};
    std::thread step([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        cleared = true;
        window.m_nStepInProgress = 0;
    });
    const auto start = std::chrono::steady_clock::now();
    q.Flush();
    EXPECT_TRUE(cleared.load());
    // The bound is 50 ms rather than 60 ms, to allow for timer slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    // The pump is called repeatedly while Flush waits, not just once.
    EXPECT_GT(pumped, 1);
    step.join();
}
