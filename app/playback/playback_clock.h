// CPlaybackClock: the re-armed one-shot timer that runs one playback step
// per expiry; CStopwatch: how long a step took.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/one_shot_timer.h"

// Receives the clock's expiries on the timer thread.
class CClockOwner {
public:
    virtual ~CClockOwner() = default;
    virtual void OnClockTick(uint32_t timerId) = 0;
};

class CPlaybackClock {
public:
    explicit CPlaybackClock(uint32_t delayMs = 10);
    ~CPlaybackClock();
    CPlaybackClock(const CPlaybackClock&) = delete;
    CPlaybackClock& operator=(const CPlaybackClock&) = delete;

    void SetOwner(CClockOwner* owner) { m_owner.store(owner); }

    // Arms a new one-shot timer after delayMs; callers stop the clock first.
    void Restart(uint32_t delayMs);
    // Cancels the armed timer, if any. Any thread.
    void Stop();
    uint32_t CurrentTimerId() const { return m_timerId.load(); }
    bool IsRunning() const { return m_running.load() != 0; }
    uint32_t Delay() const { return m_delay.load(); }
    // Stops the clock for good and waits for a tick that is being handled;
    // later Restart calls arm nothing.
    void Close();

private:
    std::atomic<uint32_t> m_timerId{0};
    std::atomic<uint32_t> m_delay;
    std::atomic<int> m_running{0};
    std::atomic<CClockOwner*> m_owner{nullptr};
    std::atomic<bool> m_closed{false};
    std::mutex m_armMutex;
    COneShotTimer m_timer;
};

class CStopwatch {
public:
    // available = false models a machine without a high-resolution counter.
    explicit CStopwatch(bool available = true) : m_available(available) {}
    virtual ~CStopwatch() = default;

    void Start()
    {
        if (m_available)
            m_start = std::chrono::steady_clock::now();
    }
    // Seconds since Start; 0.0 when no counter is available.
    double ElapsedSeconds() const
    {
        if (!m_available)
            return 0.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    bool m_available;
    std::chrono::steady_clock::time_point m_start{};
};
