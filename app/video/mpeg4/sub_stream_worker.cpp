// CSubStreamWorker. The thread sleeps between frames; the caller, which
// waits only for the tail of a job that has begun, spins briefly first.
#include "app/video/mpeg4/sub_stream_worker.h"

#include <chrono>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

constexpr std::chrono::microseconds kCallerSpin{50};

}  // namespace

CSubStreamWorker::~CSubStreamWorker()
{
    if (!m_thread.joinable())
        return;
    Wait();
    m_state.store(kQuit, std::memory_order_release);
    m_state.notify_all();
    m_thread.join();
}

void CSubStreamWorker::Submit(const WORKER_JOB& job)
{
    if (!m_started) {
        m_started = true;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    if (!m_thread.joinable()) {
        job.run(job.arg);
        return;
    }
    Wait();
    m_job = job;
    m_state.store(kPending, std::memory_order_release);
    m_state.notify_all();
}

void CSubStreamWorker::Wait()
{
    if (!m_thread.joinable())
        return;
    int s = kPending;
    if (m_state.compare_exchange_strong(s, kIdle, std::memory_order_acq_rel)) {
        m_job.run(m_job.arg);
        return;
    }
    if (s == kIdle)
        return;
    // The job is running: its end is usually near.
    const auto until = std::chrono::steady_clock::now() + kCallerSpin;
    for (int i = 0; s == kRunning; ++i) {
        CpuRelax();
        s = m_state.load(std::memory_order_acquire);
        if ((i & 63) == 63 && s == kRunning && std::chrono::steady_clock::now() > until)
            break;
    }
    while (s == kRunning) {
        m_state.wait(kRunning, std::memory_order_acquire);
        s = m_state.load(std::memory_order_acquire);
    }
}

void CSubStreamWorker::Run()
{
    for (;;) {
        int s = m_state.load(std::memory_order_acquire);
        while (s == kIdle) {
            m_state.wait(kIdle, std::memory_order_acquire);
            s = m_state.load(std::memory_order_acquire);
        }
        if (s == kQuit)
            return;
        if (s != kPending || !m_state.compare_exchange_strong(s, kRunning, std::memory_order_acq_rel))
            continue;  // taken back by the caller
        m_job.run(m_job.arg);
        m_state.store(kIdle, std::memory_order_release);
        m_state.notify_all();
    }
}
