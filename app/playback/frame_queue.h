// CFrameQueue: read-ahead video records and assembled audio blocks between
// the export reader and the export step, with the head video stamp.
// The step pushes and takes records on the clock's thread; Flush may run on
// the playback thread and the window's thread at once. Flush waits for the
// running step to end (at most 10 s); the deques have a lock of their own,
// and a record the step has taken out is the step's until it drops it.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/clipfiles/frame_header.h"
#include "app/clipfiles/record_sink.h"

class CPlayerWindow;

// One queued record: the record and the memory behind its payload.
struct QUEUED_RECORD {
    FRAME_RECORD rec;
    virtual ~QUEUED_RECORD() = default;
};
using QueuedRecordPtr = std::unique_ptr<QUEUED_RECORD>;

class CFrameQueue : public CRecordSink {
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

    bool PushVideo(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                   const uint8_t checkBlock[16], uint16_t checkValue, uint32_t recordIndex,
                   const uint8_t* payload) override;
    bool PushAudio(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                   const uint8_t* payload) override;

    int VideoCount() const;
    int AudioCount() const;

    // The head record, or nullptr when the queue is empty. Valid until the
    // next pop, take or flush: for single-threaded readers.
    const FRAME_RECORD* PeekVideo() const;
    const FRAME_RECORD* PeekAudio() const;

    bool PopVideo();
    bool PopAudio();

    // Removes the head record and hands it over; null when empty. The head
    // stamp moves to the next record, as with PopVideo.
    QueuedRecordPtr TakeVideo();
    QueuedRecordPtr TakeAudio();

    TIME_STAMP VideoHeadStamp() const;

    // Waits (pumping) for the step in progress to end, at most 10 s, then
    // drops every record, clears the head stamp and primed. With no step
    // in progress it drops at once and does not pump.
    void Flush();

    bool Primed() const { return m_primed.load() != 0; }
    void SetPrimed(bool primed) { m_primed.store(primed ? 1 : 0); }

private:
    void DropAll();

    CPlayerWindow* m_owner = nullptr;
    std::function<void()> m_pump;
    mutable std::mutex m_lock;  // the deques and the head stamp
    std::deque<QueuedRecordPtr> m_video;
    std::deque<QueuedRecordPtr> m_audio;
    TIME_STAMP m_headStamp;
    std::atomic<int> m_primed{0};
};
