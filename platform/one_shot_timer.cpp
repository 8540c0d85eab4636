// COneShotTimer: one thread sleeping until the earliest deadline.
#include "platform/one_shot_timer.h"

COneShotTimer::COneShotTimer() : m_thread([this] { Run(); }) {}

COneShotTimer::~COneShotTimer()
{
    Shutdown();
    if (m_thread.joinable())
        m_thread.detach();  // only when shut down from its own callback
}

void COneShotTimer::Shutdown()
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_quit = true;
        m_armed.clear();
    }
    m_cv.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

uint32_t COneShotTimer::Arm(uint32_t delayMs, Callback callback)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_quit)
        return 0;
    const uint32_t id = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    m_armed.emplace(Clock::now() + std::chrono::milliseconds(delayMs), Entry{id, std::move(callback)});
    m_cv.notify_all();
    return id;
}

void COneShotTimer::Cancel(uint32_t id)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto it = m_armed.begin(); it != m_armed.end(); ++it) {
        if (it->second.id == id) {
            m_armed.erase(it);
            return;
        }
    }
}

void COneShotTimer::Run()
{
    std::unique_lock<std::mutex> lk(m_mutex);
    while (!m_quit) {
        if (m_armed.empty()) {
            m_cv.wait(lk);
            continue;
        }
        const auto first = m_armed.begin();
        const Clock::time_point deadline = first->first;  // the entry may go while we wait
        if (Clock::now() < deadline) {
            m_cv.wait_until(lk, deadline);
            continue;
        }
        Entry e = std::move(first->second);
        m_armed.erase(first);
        lk.unlock();
        e.callback(e.id);
        lk.lock();
    }
}
