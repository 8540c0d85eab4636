// CFrameQueue: one heap block per record (plus the video payload).
#include "app/playback/frame_queue.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "app/playback/player_window.h"

struct CFrameQueue::VideoRecord {
    FRAME_RECORD rec;
};

struct CFrameQueue::AudioRecord {
    FRAME_RECORD rec;
    uint8_t data[AUDIO_RECORD_MAX];
};

void CFrameQueue::VideoDeleter::operator()(VideoRecord* r) const
{
    delete[] r->rec.payload;
    delete r;
}

void CFrameQueue::AudioDeleter::operator()(AudioRecord* r) const { delete r; }

CFrameQueue::~CFrameQueue()
{
    m_pump = nullptr;  // the pump's owner may already be gone
    Flush();
}

bool CFrameQueue::PushVideo(int family, int timeMode, const TIME_STAMP& stamp,
                            const FRAME_HEADER& header, const uint8_t checkBlock[16],
                            uint16_t checkValue, uint32_t recordIndex, const uint8_t* payload)
{
    std::unique_ptr<VideoRecord, VideoDeleter> r(new (std::nothrow) VideoRecord{});
    if (!r)
        return false;
    FRAME_RECORD& rec = r->rec;
    rec.payload = new (std::nothrow) uint8_t[header.payloadLength ? header.payloadLength : 1];
    if (!rec.payload)
        return false;
    rec.family = family;
    rec.stamp = stamp;
    rec.timeMode = timeMode;
    rec.header = header;
    std::memcpy(rec.checkBlock, checkBlock, 16);
    rec.checkValue = checkValue;
    rec.recordIndex = recordIndex;
    rec.payloadLength = header.payloadLength;
    if (header.payloadLength)
        std::memcpy(rec.payload, payload, header.payloadLength);
    m_video.push_back(std::move(r));
    if (m_video.size() == 1)
        SetHeadStamp(stamp);
    return true;
}

bool CFrameQueue::PushAudio(int family, int timeMode, const TIME_STAMP& stamp,
                            const FRAME_HEADER& header, const uint8_t* payload)
{
    if (header.payloadLength > AUDIO_RECORD_MAX)
        return false;
    std::unique_ptr<AudioRecord, AudioDeleter> r(new (std::nothrow) AudioRecord);
    if (!r)
        return false;
    FRAME_RECORD& rec = r->rec;
    rec = FRAME_RECORD{};
    rec.family = family;
    rec.stamp = stamp;
    rec.timeMode = timeMode;
    rec.header = header;
    rec.payloadLength = header.payloadLength;
    rec.payload = r->data;
    std::memcpy(r->data, payload, header.payloadLength);
    m_audio.push_back(std::move(r));
    return true;
}

const FRAME_RECORD* CFrameQueue::PeekVideo() const
{
    return m_video.empty() ? nullptr : &m_video.front()->rec;
}

const FRAME_RECORD* CFrameQueue::PeekAudio() const
{
    return m_audio.empty() ? nullptr : &m_audio.front()->rec;
}

bool CFrameQueue::PopVideo()
{
    if (m_video.empty())
        return true;
    m_video.pop_front();
    if (!m_video.empty())
        SetHeadStamp(m_video.front()->rec.stamp);
    return true;
}

bool CFrameQueue::PopAudio()
{
    if (!m_audio.empty())
        m_audio.pop_front();
    return true;
}

TIME_STAMP CFrameQueue::VideoHeadStamp() const
{
    std::lock_guard<std::mutex> lk(m_stampLock);
    return m_headStamp;
}

void CFrameQueue::SetHeadStamp(const TIME_STAMP& stamp)
{
    std::lock_guard<std::mutex> lk(m_stampLock);
    m_headStamp = stamp;
}

void CFrameQueue::Flush()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    do {
        if (m_pump)
            m_pump();
        else
            std::this_thread::yield();
    } while (m_owner && m_owner->m_nStepInProgress.load() != 0 &&
             Clock::now() - start < std::chrono::milliseconds(10000));

    m_video.clear();
    m_audio.clear();
    SetHeadStamp(TIME_STAMP{});
    m_primed.store(0);
}
