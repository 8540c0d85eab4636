// CObjectLock: count-and-event re-entrant lock.
#include "platform/object_lock.h"

#include "platform/last_error.h"

CObjectLock::CObjectLock()
{
    // std::mutex and std::condition_variable cannot fail to construct here;
    // the error word stays 0.
    SetLastError(m_error);
}

void CObjectLock::Acquire()
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_count.fetch_add(1, std::memory_order_acq_rel) + 1 == 1) {
        m_owner.store(self, std::memory_order_relaxed);
        m_recursion = 1;
        return;
    }
    if (m_owner.load(std::memory_order_relaxed) != self) {
        WaitEvent();
        m_owner.store(self, std::memory_order_relaxed);
        m_recursion = 1;
        return;
    }
    ++m_recursion;
}

void CObjectLock::Release()
{
    if (--m_recursion < 1) {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0)
            SignalEvent();
    } else {
        m_count.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void CObjectLock::WaitEvent()
{
    std::unique_lock<std::mutex> lk(m_eventMutex);
    m_eventCv.wait(lk, [this] { return m_signalled; });
    m_signalled = false;
}

void CObjectLock::SignalEvent()
{
    {
        std::lock_guard<std::mutex> lk(m_eventMutex);
        m_signalled = true;
    }
    m_eventCv.notify_one();
}
