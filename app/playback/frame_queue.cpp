// CFrameQueue: one heap block per record (plus the video payload).
#include "app/playback/frame_queue.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "app/playback/player_window.h"

namespace {

struct VideoRecord : QUEUED_RECORD {
    ~VideoRecord() override { delete[] rec.payload; }
};

struct AudioRecord : QUEUED_RECORD {
    uint8_t data[AUDIO_RECORD_MAX];
};

}  // namespace

CFrameQueue::~CFrameQueue()
{
    m_pump = nullptr;  // the pump's owner may already be gone
    Flush();
}

bool CFrameQueue::PushVideo(int family, int timeMode, const TIME_STAMP& stamp,
                            const FRAME_HEADER& header, const uint8_t checkBlock[16],
                            uint16_t checkValue, uint32_t recordIndex, const uint8_t* payload)
{
    std::unique_ptr<VideoRecord> r(new (std::nothrow) VideoRecord);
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
    std::lock_guard<std::mutex> lk(m_lock);
    m_video.push_back(std::move(r));
    if (m_video.size() == 1)
        m_headStamp = stamp;
    return true;
}

bool CFrameQueue::PushAudio(int family, int timeMode, const TIME_STAMP& stamp,
                            const FRAME_HEADER& header, const uint8_t* payload)
{
    if (header.payloadLength > AUDIO_RECORD_MAX)
        return false;
    std::unique_ptr<AudioRecord> r(new (std::nothrow) AudioRecord);
    if (!r)
        return false;
    FRAME_RECORD& rec = r->rec;
    rec.family = family;
    rec.stamp = stamp;
    rec.timeMode = timeMode;
    rec.header = header;
    rec.payloadLength = header.payloadLength;
    rec.payload = r->data;
    std::memcpy(r->data, payload, header.payloadLength);
    std::lock_guard<std::mutex> lk(m_lock);
    m_audio.push_back(std::move(r));
    return true;
}

int CFrameQueue::VideoCount() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return int(m_video.size());
}

int CFrameQueue::AudioCount() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return int(m_audio.size());
}

const FRAME_RECORD* CFrameQueue::PeekVideo() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_video.empty() ? nullptr : &m_video.front()->rec;
}

const FRAME_RECORD* CFrameQueue::PeekAudio() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_audio.empty() ? nullptr : &m_audio.front()->rec;
}

bool CFrameQueue::PopVideo()
{
    TakeVideo();
    return true;
}

bool CFrameQueue::PopAudio()
{
    TakeAudio();
    return true;
}

QueuedRecordPtr CFrameQueue::TakeVideo()
{
    std::lock_guard<std::mutex> lk(m_lock);
    if (m_video.empty())
        return nullptr;
    QueuedRecordPtr r = std::move(m_video.front());
    m_video.pop_front();
    if (!m_video.empty())
        m_headStamp = m_video.front()->rec.stamp;
    return r;
}

QueuedRecordPtr CFrameQueue::TakeAudio()
{
    std::lock_guard<std::mutex> lk(m_lock);
    if (m_audio.empty())
        return nullptr;
    QueuedRecordPtr r = std::move(m_audio.front());
    m_audio.pop_front();
    return r;
}

TIME_STAMP CFrameQueue::VideoHeadStamp() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_headStamp;
}

void CFrameQueue::DropAll()
{
    std::deque<QueuedRecordPtr> video, audio;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        video.swap(m_video);
        audio.swap(m_audio);
        m_headStamp = TIME_STAMP{};
    }
    m_primed.store(0);
}

void CFrameQueue::Flush()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        if (!m_owner) {
            DropAll();
            return;
        }
        {
            // A step starts only under the gate, so none can begin between
            // this test and the drop.
            std::lock_guard<std::mutex> gate(m_owner->m_stepGate);
            if (m_owner->m_nStepInProgress.load() == 0) {
                DropAll();
                return;
            }
        }
        // Only while a step runs: it may be waiting for the window's thread.
        if (m_pump)
            m_pump();
        else
            std::this_thread::yield();
        if (Clock::now() - start >= std::chrono::milliseconds(10000))
            break;
    }
    DropAll();  // records the step has taken out stay the step's
}
