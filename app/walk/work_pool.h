// CWorkPool: a fixed set of threads that run one function on each item
// submitted (with the number of the thread, from 0), with at most a bounded number of items waiting, so a walk's
// memory stays flat however long the clip. Items run in any order; the
// caller orders the results.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

template <typename Item>
class CWorkPool {
public:
    using Fn = std::function<void(Item&, int thread)>;

    CWorkPool(int threads, size_t maxWaiting, Fn fn) : m_fn(std::move(fn)), m_maxWaiting(maxWaiting)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, i] { Work(i); });
    }
    ~CWorkPool() { Finish(); }
    CWorkPool(const CWorkPool&) = delete;
    CWorkPool& operator=(const CWorkPool&) = delete;

    // Queues an item, waiting while the queue is full.
    void Submit(Item&& item)
    {
        std::unique_lock<std::mutex> lk(m_lock);
        m_room.wait(lk, [this] { return m_items.size() < m_maxWaiting; });
        m_items.push_back(std::move(item));
        m_ready.notify_one();
    }

    // Runs every queued item, then ends the threads.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_closing = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    void Work(int thread)
    {
        for (;;) {
            std::unique_lock<std::mutex> lk(m_lock);
            m_ready.wait(lk, [this] { return m_closing || !m_items.empty(); });
            if (m_items.empty())
                return;
            Item item = std::move(m_items.front());
            m_items.pop_front();
            lk.unlock();
            m_room.notify_one();
            m_fn(item, thread);
        }
    }

    Fn m_fn;
    size_t m_maxWaiting;
    std::mutex m_lock;
    std::condition_variable m_ready, m_room;
    std::deque<Item> m_items;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};
