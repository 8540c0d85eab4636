// Polls a condition that another thread makes true.
#pragma once

#include <chrono>
#include <thread>

// True once done() holds; false when ms milliseconds pass first. step()
// runs between polls (by default a 1 ms sleep; the window tests run events).
// The default deadline is generous: a loaded or 2-core machine may take
// seconds where an idle one takes milliseconds, and a wait that holds
// returns at once. The caller's assertion names what was awaited.
inline constexpr int kWaitDeadlineMs = 30000;

template <typename F, typename S>
bool WaitFor(F done, int ms, S step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
    }
    return true;
}

template <typename F>
bool WaitFor(F done, int ms = kWaitDeadlineMs)
{
    return WaitFor(done, ms, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}
