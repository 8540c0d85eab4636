// The worker thread of a CSonvox: a plain thread with a blocking queue.
#include "libs/sonvox/sonvox_worker.h"

#include "libs/sonvox/sonvox.h"

CSonvoxWorker::CSonvoxWorker(CSonvox* owner)
    : m_thread([owner, this] { CSonvox::WaveOutProc(owner, this); })
{
}

CSonvoxWorker::~CSonvoxWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CSonvoxWorker::Post(const SONVOX_MESSAGE& message)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(message);
    }
    m_wake.notify_one();
}

SONVOX_MESSAGE CSonvoxWorker::Get()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_wake.wait(guard, [this] { return !m_queue.empty(); });
    SONVOX_MESSAGE message = m_queue.front();
    m_queue.pop_front();
    return message;
}
