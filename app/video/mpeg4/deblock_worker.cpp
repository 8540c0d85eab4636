// CDeblockWorker.
#include "app/video/mpeg4/deblock_worker.h"

#include <chrono>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "app/video/kernels/kernels.h"

namespace {

void RunJob(const DEBLOCK_JOB& job)
{
    DeblockPicture(job.y, job.u, job.v, job.width, job.height, job.quants);
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

constexpr std::chrono::microseconds kSpin{200};

}  // namespace

CDeblockWorker::~CDeblockWorker()
{
    if (!m_thread.joinable())
        return;
    Wait();
    m_state.store(kQuit, std::memory_order_release);
    m_state.notify_all();
    m_thread.join();
}

int CDeblockWorker::WaitWhile(int from)
{
    int s = m_state.load(std::memory_order_acquire);
    if (s != from)
        return s;
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0; s == from; ++i) {
        CpuRelax();
        s = m_state.load(std::memory_order_acquire);
        if ((i & 63) == 63 && s == from && std::chrono::steady_clock::now() > until)
            break;
    }
    while (s == from) {
        m_state.wait(from, std::memory_order_acquire);
        s = m_state.load(std::memory_order_acquire);
    }
    return s;
}

void CDeblockWorker::Submit(const DEBLOCK_JOB& job)
{
    if (!m_started) {
        m_started = true;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    if (!m_thread.joinable()) {
        RunJob(job);
        return;
    }
    Wait();
    m_job = job;
    m_state.store(kPending, std::memory_order_release);
    m_state.notify_all();
}

void CDeblockWorker::Wait()
{
    if (!m_thread.joinable())
        return;
    int expected = kPending;
    if (m_state.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel)) {
        RunJob(m_job);
        return;
    }
    WaitWhile(kRunning);
}

void CDeblockWorker::Run()
{
    for (;;) {
        int s = WaitWhile(kIdle);
        if (s == kQuit)
            return;
        if (s != kPending || !m_state.compare_exchange_strong(s, kRunning, std::memory_order_acq_rel))
            continue;  // taken back by the caller
        RunJob(m_job);
        m_state.store(kIdle, std::memory_order_release);
        m_state.notify_all();
    }
}
