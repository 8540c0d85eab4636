// Polls a condition that another thread makes true.
#pragma once

#include <chrono>
#include <thread>

// True once done() holds; false when ms milliseconds pass first. step()
// runs between polls (by default a 1 ms sleep; the window tests run events).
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
bool WaitFor(F done, int ms = 5000)
{
    return WaitFor(done, ms, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}
