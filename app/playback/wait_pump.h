// WaitPump: how a thread that must keep serving its own events waits. The
// window's thread gives the engine a pump; engine threads that call into
// the window block until the window's thread has served them, so every wait
// on the window's thread goes through the pump. The pump serves one round of
// events and returns true on its own thread, and does nothing and returns
// false on any other.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using WaitPump = std::function<bool()>;

// Sleeps ms milliseconds, pumping when called on the pump's thread.
inline void PumpingSleep(const WaitPump& pump, int ms)
{
    using Clock = std::chrono::steady_clock;
    if (!pump || !pump()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(2), end - Clock::now()));
        pump();
    }
}

// Locks m, pumping while it is held elsewhere when called on the pump's thread.
template <typename Mutex>
std::unique_lock<Mutex> PumpingLock(const WaitPump& pump, Mutex& m)
{
    std::unique_lock<Mutex> lk(m, std::try_to_lock);
    if (lk.owns_lock())
        return lk;
    if (!pump || !pump()) {
        lk.lock();
        return lk;
    }
    while (!lk.try_lock()) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lk;
}
