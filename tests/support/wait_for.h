// Polls a condition that another thread makes true.
#pragma once

#include <chrono>
#include <thread>

// True once done() holds; false when ms milliseconds pass first.
template <typename F>
bool WaitFor(F done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
