// CSonvox: mono PCM wave output with an audio clock. Buffers are copied on
// write, played in order on an SDL2 audio device, and handed back one by one
// to the instance's worker thread, which frees them and moves the clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#define SONVOX_API __attribute__((visibility("default")))

// One buffer of PCM as the caller hands it over. The library copies the
// whole record and replaces only `data` in its copy.
struct WAVE_HEADER {
    uint8_t* data;
    uint32_t bufferLength;
    uint32_t bytesRecorded;  // bytes of `data` that are copied; <= bufferLength
    uintptr_t user;
    uint32_t flags;
    uint32_t loops;
    WAVE_HEADER* next;
    uintptr_t reserved;
};

// The device's format as last opened (linear PCM, one channel).
struct WAVE_FORMAT {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};

// The time of one buffer as two 32-bit words (low word first).
struct AUDIO_INTERVAL {
    uint32_t low;
    uint32_t high;
};

// Result codes kept as the last result (0 is success).
enum : int {
    SONVOX_OK = 0,
    SONVOX_ERROR = 1,
    SONVOX_NO_DEVICE = 2,
    SONVOX_NO_MEMORY = 7,
    SONVOX_BAD_FORMAT = 32,
    SONVOX_BAD_HEADER = 33,
};

class CSonvoxDevice;
class CSonvoxWorker;

// Threads: every operation runs on the caller's thread; the worker only
// takes back finished buffers. QueuedBuffers and GetInterval may be read
// from any thread at any time.
class SONVOX_API CSonvox {
public:
    CSonvox();
    virtual ~CSonvox();
    CSonvox(const CSonvox&) = delete;
    CSonvox& operator=(const CSonvox&) = delete;

    // Hook for a finished buffer; the library never calls it. Returns 1.
    virtual int WaveOutNotification(WAVE_HEADER* header);
    // Queues a copy of header->bytesRecorded bytes; 1 queued, 0 refused.
    virtual int WaveOutWrite(WAVE_HEADER* header);
    // Opens the default output for mono `bits` (8 unsigned or 16 signed)
    // PCM at `rate` Hz. Expects a closed instance. 1 when the device opened;
    // the worker runs in either case.
    virtual int WaveOutOpen(uint32_t rate, uint32_t bits);
    // Returns every queued buffer, closes the device and ends the worker;
    // returns only after the worker has ended.
    virtual void WaveOutClose();

    // As WaveOutWrite, and the buffer's time joins the interval queue.
    int WaveOutWrite(WAVE_HEADER* header, const AUDIO_INTERVAL& interval);

    int waveOutPause();
    int waveOutRestart();
    // Stops at once; every queued buffer comes back as done and
    // QueuedBuffers is 0 on return; the interval queue is emptied and the
    // current interval becomes (0, 0). The device stays open and paused or
    // playing as it was.
    int waveOutReset();
    // The interval of the buffer playing now, (0, 0) when none. Returns 1.
    int GetInterval(uint32_t pair[2]);
    const WAVE_FORMAT* GetWaveFormatInfoPtr() const { return &m_format; }
    // 0 when the play position is nonzero and has not moved since the
    // previous call, else 1.
    int CheckPoint();
    int GetLastResult() const { return m_lastResult.load(); }
    // The output volume in percent (0 silent, 100 as written; clamped),
    // applied to what the device plays: the written buffers are never
    // changed. Any thread; the next device period takes it.
    void SetVolume(int percent);
    int Volume() const { return m_volume.load(); }

    // The worker's body; the worker is passed in because the thread starts
    // before the instance has stored it.
    static int WaveOutProc(CSonvox* instance, CSonvoxWorker* worker);

    // Buffers written and not yet reported done.
    std::atomic<int32_t> QueuedBuffers;

private:
    int Write(WAVE_HEADER* header, const AUDIO_INTERVAL* interval);
    void BufferDone(WAVE_HEADER* header);

    CSonvoxWorker* m_worker;
    CSonvoxDevice* m_device;
    WAVE_FORMAT m_format;
    std::atomic<int> m_lastResult;
    std::atomic<int> m_volume{100};  // read by the device on SDL's audio thread
    uint32_t m_lastPosition;

    std::mutex m_intervalLock;  // guards the three fields below
    std::deque<AUDIO_INTERVAL> m_intervals;
    AUDIO_INTERVAL m_current;
    int m_tracking;
    uint64_t m_generation;  // raised by every reset
};
