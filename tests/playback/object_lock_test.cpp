#include "platform/object_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(ObjectLock, ReentrantOwnerAndWaiterAfterFinalRelease)
{
    CObjectLock lock;
    ASSERT_TRUE(lock.IsValid());
    std::atomic<bool> entered{false};

    lock.Acquire();
    lock.Acquire();
    lock.Acquire();
    std::thread other([&] {
        lock.Acquire();
        entered = true;
        lock.Release();
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(entered);
    lock.Release();
    lock.Release();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(entered) << "still owned after two of three releases";
    lock.Release();
    other.join();
    EXPECT_TRUE(entered);

    // Free again: this thread takes it without waiting.
    lock.Acquire();
    lock.Release();
}

TEST(ObjectLock, MutualExclusionUnderContention)
{
    CObjectLock lock;
    int counter = 0;  // guarded by lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                ObjectLockGuard g(lock);
                ObjectLockGuard nested(lock);
                ++counter;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);
}
