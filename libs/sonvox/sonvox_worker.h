// The worker thread of a CSonvox and its message queue: the device posts a
// done message per finished buffer, WaveOutClose posts the quit message.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct WAVE_HEADER;
class CSonvox;

enum : int {
    SONVOX_MSG_QUIT = 0x0012,
    SONVOX_MSG_DONE = 957,
};

struct SONVOX_MESSAGE {
    int id;
    WAVE_HEADER* header;
};

class CSonvoxWorker {
public:
    // Starts the thread running CSonvox::WaveOutProc(owner, this).
    explicit CSonvoxWorker(CSonvox* owner);
    // Joins; the caller has posted the quit message.
    ~CSonvoxWorker();

    // Any thread. Never blocks for long; always accepted.
    void Post(const SONVOX_MESSAGE& message);
    // Worker thread only. Blocks until a message arrives.
    SONVOX_MESSAGE Get();

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<SONVOX_MESSAGE> m_queue;
    std::thread m_thread;
};
