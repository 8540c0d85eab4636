// CDeblockWorker: one persistent thread that deblocks a decoded sub-picture
// while the caller decodes the next sub-stream. The thread starts with the
// first job and lives as long as the worker. A job the thread has not begun
// when the caller needs it is taken back and run by the caller, so a busy
// machine costs no more than deblocking in line. Each job touches only its
// own planes: the output is the same either way.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct DEBLOCK_JOB {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    int width = 0, height = 0;
    const uint8_t* quants = nullptr;  // must stay valid until Wait returns
};

class CDeblockWorker {
public:
    CDeblockWorker() = default;
    ~CDeblockWorker();
    CDeblockWorker(const CDeblockWorker&) = delete;
    CDeblockWorker& operator=(const CDeblockWorker&) = delete;

    // Waits for the job before, then hands this one to the thread. Runs it
    // in line when the thread cannot be started.
    void Submit(const DEBLOCK_JOB& job);
    // Returns when the job handed over is done (by the thread or, if the
    // thread has not begun it, here).
    void Wait();

private:
    enum : int { kIdle, kPending, kRunning, kQuit };
    void Run();
    // Until m_state differs from `from`: a short spin (the next sub-stream
    // decodes in a fraction of a millisecond), then a blocking wait.
    int WaitWhile(int from);

    std::atomic<int> m_state{kIdle};
    DEBLOCK_JOB m_job;  // written before kPending is published, read after
    std::thread m_thread;
    bool m_started = false;
};
