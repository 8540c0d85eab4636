// CWalkQueue: the record sink of the headless tool's clip walker. Like the
// playback frame queue it keeps the records the reader pushes until they are
// taken, but payload blocks are reused rather than allocated per frame, and
// a taken record can be handed to another thread and its block given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "app/clipfiles/record_sink.h"

// A payload block of at least `capacity` bytes.
struct WALK_BLOCK {
    std::unique_ptr<uint8_t[]> data;
    size_t capacity = 0;
};

// One record and the block behind its payload.
struct WALK_RECORD {
    FRAME_RECORD rec;
    WALK_BLOCK block;
};

class CWalkQueue : public CRecordSink {
public:
    bool PushVideo(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                   const uint8_t checkBlock[16], uint16_t checkValue, uint32_t recordIndex,
                   const uint8_t* payload) override;
    bool PushAudio(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                   const uint8_t* payload) override;

    // The head record, or nullptr; valid until the next pop or take.
    const FRAME_RECORD* PeekVideo() const { return m_video.empty() ? nullptr : &m_video.front().rec; }
    const FRAME_RECORD* PeekAudio() const { return m_audio.empty() ? nullptr : &m_audio.front().rec; }
    void PopVideo();
    void PopAudio();
    // Moves the head video record out; false when there is none.
    bool TakeVideo(WALK_RECORD* out);
    // Gives a taken record's block back for reuse; any thread may call it.
    void Recycle(WALK_BLOCK&& block);
    // Drops every queued record.
    void Clear();

private:
    bool Push(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
              const uint8_t* payload, std::deque<WALK_RECORD>& to);
    WALK_BLOCK Block(size_t size);

    std::deque<WALK_RECORD> m_video, m_audio;  // the walking thread's own
    uint32_t m_lastVideoRecord = 0;             // the walking thread's own
    std::mutex m_spareLock;
    std::vector<WALK_BLOCK> m_spare;
};
