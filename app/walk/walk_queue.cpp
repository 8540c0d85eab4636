// CWalkQueue: a small list of spare blocks, so a walk allocates only while
// its largest frames are still new.
#include "app/walk/walk_queue.h"

#include <cstring>
#include <new>

namespace {

// Blocks kept for reuse; more than the records in flight at once.
constexpr size_t kMaxSpare = 256;

}  // namespace

WALK_BLOCK CWalkQueue::Block(size_t size)
{
    // A zero-length payload still gets a non-null block, so Push treats it as success.
    if (size == 0)
        size = 1;
    {
        std::lock_guard<std::mutex> lk(m_spareLock);
        // Spare blocks too small for size are popped and freed while searching from the back.
        while (!m_spare.empty()) {
            WALK_BLOCK b = std::move(m_spare.back());
            m_spare.pop_back();
            if (b.capacity >= size)
                return b;
        }
    }
    WALK_BLOCK b;
    // Room to grow: frames of one clip differ a little in size.
    const size_t capacity = size + size / 4;
    b.data.reset(new (std::nothrow) uint8_t[capacity]);
    // When allocation fails, data stays null and the capacity 0, and Push returns false.
    if (b.data)
        b.capacity = capacity;
    return b;
}

void CWalkQueue::Recycle(WALK_BLOCK&& block)
{
    // Blocks without storage are never kept.
    if (!block.data)
        return;
    std::lock_guard<std::mutex> lk(m_spareLock);
    // Past kMaxSpare the block is freed when it leaves this scope.
    if (m_spare.size() < kMaxSpare)
        m_spare.push_back(std::move(block));
}

bool CWalkQueue::Push(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                      const uint8_t* payload, std::deque<WALK_RECORD>& to)
{
    WALK_RECORD r;
    r.block = Block(header.payloadLength);
    if (!r.block.data)
        return false;
    r.rec.family = family;
    r.rec.stamp = stamp;
    r.rec.timeMode = timeMode;
    r.rec.header = header;
    r.rec.payloadLength = header.payloadLength;
    // The payload points into the block; moving the block moves the pointer, not the bytes, so the
    // payload stays valid in the queue and after TakeVideo.
    r.rec.payload = r.block.data.get();
    if (header.payloadLength)
        std::memcpy(r.rec.payload, payload, header.payloadLength);
    to.push_back(std::move(r));
    return true;
}

bool CWalkQueue::PushVideo(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                           const uint8_t checkBlock[16], uint16_t checkValue, uint32_t recordIndex,
                           const uint8_t* payload)
{
    if (!Push(family, timeMode, stamp, header, payload, m_video))
        return false;
    FRAME_RECORD& rec = m_video.back().rec;
    std::memcpy(rec.checkBlock, checkBlock, 16);
    rec.checkValue = checkValue;
    rec.recordIndex = recordIndex;
    // Remembered so that each later audio record carries the index of the last video record before
    // it.
    m_lastVideoRecord = recordIndex;
    return true;
}

bool CWalkQueue::PushAudio(int family, int timeMode, const TIME_STAMP& stamp, const FRAME_HEADER& header,
                           const uint8_t* payload)
{
    // Oversized audio is rejected before any block is taken.
    if (header.payloadLength > AUDIO_RECORD_MAX)
        return false;
    if (!Push(family, timeMode, stamp, header, payload, m_audio))
        return false;
    m_audio.back().rec.videoBefore = m_lastVideoRecord;
    return true;
}

void CWalkQueue::PopVideo()
{
    if (m_video.empty())
        return;
    // The block goes back to the spare list before the record is dropped.
    Recycle(std::move(m_video.front().block));
    m_video.pop_front();
}

void CWalkQueue::PopAudio()
{
    if (m_audio.empty())
        return;
    Recycle(std::move(m_audio.front().block));
    m_audio.pop_front();
}

bool CWalkQueue::TakeVideo(WALK_RECORD* out)
{
    if (m_video.empty())
        return false;
    *out = std::move(m_video.front());
    m_video.pop_front();
    return true;
}

void CWalkQueue::Clear()
{
    // Reset so that audio pushed after Clear does not name a video record from before.
    m_lastVideoRecord = 0;
    while (!m_video.empty())
        PopVideo();
    while (!m_audio.empty())
        PopAudio();
}
