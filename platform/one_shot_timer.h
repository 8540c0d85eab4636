// COneShotTimer: cancellable one-shot callbacks after a delay in
// milliseconds, delivered on the timer's own thread with the id of the
// arming they belong to.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class COneShotTimer {
public:
    using Callback = std::function<void(uint32_t id)>;

    COneShotTimer();
    // Shuts down: see Shutdown.
    ~COneShotTimer();
    COneShotTimer(const COneShotTimer&) = delete;
    COneShotTimer& operator=(const COneShotTimer&) = delete;

    // Arms a callback delayMs from now. Returns its id (never 0), or 0 when
    // the timer has been shut down.
    uint32_t Arm(uint32_t delayMs, Callback callback);
    // Cancels an armed callback; does nothing for an id that already fired.
    void Cancel(uint32_t id);
    // Cancels every armed callback, refuses later ones and ends the thread.
    // A callback that is running finishes first, unless Shutdown is called
    // from that callback.
    void Shutdown();

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        uint32_t id;
        Callback callback;
    };
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::multimap<Clock::time_point, Entry> m_armed;
    uint32_t m_nextId = 1;
    bool m_quit = false;
    std::thread m_thread;
};
