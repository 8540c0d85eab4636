// CSubStreamWorker: one persistent thread that decodes some of a frame's
// sub-streams while the caller decodes the others. The thread starts with
// the first job and lives as long as the worker. A job the thread has not
// begun when the caller needs it is taken back and run by the caller, so a
// busy machine costs no more than decoding in line.
#pragma once

#include <atomic>
#include <thread>

struct WORKER_JOB {
    void (*run)(void* arg) = nullptr;
    void* arg = nullptr;  // must stay valid until Wait returns
};

class CSubStreamWorker {
public:
    CSubStreamWorker() = default;
    ~CSubStreamWorker();
    CSubStreamWorker(const CSubStreamWorker&) = delete;
    CSubStreamWorker& operator=(const CSubStreamWorker&) = delete;

    // Waits for the job before, then hands this one to the thread. Runs it
    // in line when the thread cannot be started.
    void Submit(const WORKER_JOB& job);
    // Returns when the job handed over is done (by the thread or, if the
    // thread has not begun it, here); what the job wrote is then visible.
    void Wait();

private:
    enum : int { kIdle, kPending, kRunning, kQuit };
    void Run();

    std::atomic<int> m_state{kIdle};
    WORKER_JOB m_job;  // written before kPending is published, read after
    std::thread m_thread;
    bool m_started = false;
};
