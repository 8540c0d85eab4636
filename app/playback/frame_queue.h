// CFrameQueue: read-ahead video records and assembled audio blocks between
// the export reader and the export step, with the head video stamp.
// Pushes and pops happen on the step's thread only; Flush may run on another
// thread and first waits for the running step to end (at most 10 s).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/clipfiles/frame_header.h"

class CPlayerWindow;

class CFrameQueue {
public:
    CFrameQueue() = default;
    virtual ~CFrameQueue();
    CFrameQueue(const CFrameQueue&) = delete;
    CFrameQueue& operator=(const CFrameQueue&) = delete;

    // Set once after construction; gives the step-in-progress flag.
    void SetOwner(CPlayerWindow* owner) { m_owner = owner; }
    // Called while Flush waits, so the waiting thread keeps serving its own
    // events (the window's thread passes its event pump).
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Copies everything into a new record; the payload length is the
    // header's. Returns false when memory runs out.
    bool PushVideo(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                   const uint8_t checkBlock[16], uint16_t checkValue, uint32_t recordIndex,
                   const uint8_t* payload);
    // The header's payload length must be at most AUDIO_RECORD_MAX.
    bool PushAudio(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                   const uint8_t* payload);

    int VideoCount() const { return int(m_video.size()); }
    int AudioCount() const { return int(m_audio.size()); }

    // The head record, or nullptr when the queue is empty. Valid until the
    // next pop or flush.
    const FRAME_RECORD* PeekVideo() const;
    const FRAME_RECORD* PeekAudio() const;

    bool PopVideo();
    bool PopAudio();

    TIME_STAMP VideoHeadStamp() const;

    // Waits (pumping) for the step in progress to end, at most 10 s, then
    // drops every record, clears the head stamp and primed.
    void Flush();

    bool Primed() const { return m_primed.load() != 0; }
    void SetPrimed(bool primed) { m_primed.store(primed ? 1 : 0); }

private:
    struct VideoRecord;
    struct AudioRecord;
    struct VideoDeleter {
        void operator()(VideoRecord* r) const;
    };
    struct AudioDeleter {
        void operator()(AudioRecord* r) const;
    };
    void SetHeadStamp(const TIME_STAMP& stamp);

    CPlayerWindow* m_owner = nullptr;
    std::function<void()> m_pump;
    std::deque<std::unique_ptr<VideoRecord, VideoDeleter>> m_video;
    std::deque<std::unique_ptr<AudioRecord, AudioDeleter>> m_audio;
    mutable std::mutex m_stampLock;
    TIME_STAMP m_headStamp;
    std::atomic<int> m_primed{0};
};
