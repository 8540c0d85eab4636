// One-shot timer, playback clock and stopwatch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/playback/playback_clock.h"
#include "platform/one_shot_timer.h"
#include "tests/support/wait_for.h"

using namespace std::chrono_literals;

namespace {

// Records each tick's id, whether that id equaled CurrentTimerId() at the moment of the tick, and
// the calling thread. The three vectors grow together under m, so index i of each describes the
// same tick.
class CountingOwner : public CClockOwner {
public:
    explicit CountingOwner(CPlaybackClock& clock) : m_clock(clock) {}
    void OnClockTick(uint32_t id) override
    {
        std::lock_guard<std::mutex> lk(m);
        ids.push_back(id);
        // The comparison runs inside the callback, so it shows whether the clock already treated
        // this timer as current when it fired, not later when the test reads it.
        current.push_back(id == m_clock.CurrentTimerId());
        threads.push_back(std::this_thread::get_id());
    }
    size_t Ticks()
    {
        std::lock_guard<std::mutex> lk(m);
        return ids.size();
    }
    std::mutex m;
    std::vector<uint32_t> ids;
    std::vector<bool> current;
    std::vector<std::thread::id> threads;

private:
    CPlaybackClock& m_clock;
};

}  // namespace

TEST(OneShotTimer, FiresInDeadlineOrderAndCancels)
{
    COneShotTimer timer;
    std::mutex m;
    std::vector<int> order;
    auto rec = [&](int tag) {
        return [&, tag](uint32_t) {
            std::lock_guard<std::mutex> lk(m);
            order.push_back(tag);
        };
    };
    // Arm returns the timer's id. Deadlines are 30, 20, 10 and 20, so tags should fire in deadline
    // order and not in arming order.
    timer.Arm(30, rec(3));
    const uint32_t cancelled = timer.Arm(20, rec(99));
    timer.Arm(10, rec(1));
    timer.Arm(20, rec(2));
    EXPECT_NE(cancelled, 0u);
    timer.Cancel(cancelled);
    // The cancelled one would come before the last.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(m);
        return !order.empty() && order.back() == 3;
    })) << "the 30 ms timer never fired";
    std::lock_guard<std::mutex> lk(m);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(PlaybackClock, RestartFiresOnceOnAnotherThreadWithItsId)
{
    CPlaybackClock clock(10);
    CountingOwner owner(clock);
    clock.SetOwner(&owner);
    const auto start = std::chrono::steady_clock::now();
    // With a delay of 1, at least 1 ms must pass before the tick, as checked at the end.
    clock.Restart(1);
    EXPECT_TRUE(clock.IsRunning());
    const uint32_t id = clock.CurrentTimerId();
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(WaitFor([&] { return owner.Ticks() > 0; })) << "no tick";
    std::this_thread::sleep_for(20ms);  // a second tick would come by now
    std::lock_guard<std::mutex> lk(owner.m);
    ASSERT_EQ(owner.ids.size(), 1u);
    EXPECT_EQ(owner.ids[0], id);
    EXPECT_TRUE(owner.current[0]);
    // The tick runs on a thread other than the test's.
    EXPECT_NE(owner.threads[0], std::this_thread::get_id());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1ms);
}

TEST(PlaybackClock, StopCancelsAndAStaleIdIsNotCurrent)
{
    CPlaybackClock clock(10);
    CountingOwner owner(clock);
    clock.SetOwner(&owner);
    // Long enough that a loaded machine cannot reach it before the Stop.
    clock.Restart(2000);
    const uint32_t first = clock.CurrentTimerId();
    // Stop also clears the current id to 0, so a late tick of the first timer would not count as
    // current.
    clock.Stop();
    EXPECT_FALSE(clock.IsRunning());
    EXPECT_EQ(clock.CurrentTimerId(), 0u);
    clock.Restart(25);
    const uint32_t second = clock.CurrentTimerId();
    // Each Restart gets a fresh id; only the second one may reach the owner.
    EXPECT_NE(second, first);
    ASSERT_TRUE(WaitFor([&] { return owner.Ticks() > 0; })) << "the restarted clock never ticked";
    {
        std::lock_guard<std::mutex> lk(owner.m);
        ASSERT_EQ(owner.ids.size(), 1u);
        EXPECT_EQ(owner.ids[0], second);
    }

    // After Close, Restart arms nothing: 20 ms later the count is still the single earlier tick.
    clock.Close();
    clock.Restart(1);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(owner.Ticks(), 1u);
}

TEST(PlaybackClock, ZeroDelayTickStillFindsItselfCurrent)
{
    // Repeated because a zero delay lets the tick race Restart itself; the id must be current in
    // every run, not just usually.
    for (int i = 0; i < 200; ++i) {
        CPlaybackClock clock;
        CountingOwner owner(clock);
        clock.SetOwner(&owner);
        clock.Restart(0);
        // Polls every 100 µs so a quick tick is seen promptly.
        ASSERT_TRUE(WaitFor([&] { return owner.Ticks() > 0; }, kWaitDeadlineMs,
                            [] { std::this_thread::sleep_for(100us); }))
            << "no tick of the zero-delay clock within the deadline, iteration " << i;
        std::lock_guard<std::mutex> lk(owner.m);
        ASSERT_EQ(owner.ids.size(), 1u);
        ASSERT_TRUE(owner.current[0]) << "iteration " << i;
    }
}

TEST(Stopwatch, MeasuresAndReportsZeroWithoutCounter)
{
    CStopwatch sw;
    sw.Start();
    std::this_thread::sleep_for(5ms);
    EXPECT_GE(sw.ElapsedSeconds(), 0.004);
    // A stopwatch built with false reports 0.0 however long it runs.
    CStopwatch none(false);
    none.Start();
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(none.ElapsedSeconds(), 0.0);
}
