// Polls a condition every millisecond until it holds or the time is up.
#pragma once

#include <chrono>
#include <thread>

template <typename F>
bool WaitFor(F done, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
