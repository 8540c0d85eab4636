// A grid view's sound: the clip's audio records, paced by the frame shown.
#include "app/grid/grid_audio.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/audio/audio_sink.h"
#include "app/clipfiles/codec_id.h"
#include "app/walk/clip_walk.h"

// Stopping joins the thread, so Run never runs on a destroyed object.
CGridAudio::~CGridAudio() { Stop(); }

void CGridAudio::Start(const std::string& path, int64_t from)
{
    // Any earlier walk is stopped first, which also resets the device if it was fed.
    Stop();
    m_path = path;
    m_from = from;
    m_stop = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // m_shown is set before the thread starts, so the first WaitFor measures from `from`.
        m_shown = from;
    }
    m_fed = true;
    // path and from are passed by value, so the thread never reads m_path or m_from, which belong
    // to the clock thread.
    m_thread = std::thread(&CGridAudio::Run, this, path, from);
}

void CGridAudio::Stop()
{
    // The flag is set before notifying under the lock, so a waiter either sees it in its predicate
    // or is woken.
    m_stop = true;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_moved.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_path.clear();
    m_from = -1;
    // The output is reset only when sound may have been handed over since the last Start.
    if (m_fed)
        m_sink.ResetOutput(8000, 16, true);
    m_fed = false;
}

void CGridAudio::Follow(int64_t frame)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Repeating the same frame wakes no one.
    if (frame == m_shown)
        return;
    m_shown = frame;
    m_moved.notify_all();
}

bool CGridAudio::WaitFor(int64_t frame)
{
    std::unique_lock<std::mutex> g(m_lock);
    // A frame is released once the shown frame is within kLeadFrames of it: frame 20 goes when
    // frame 14 is shown.
    m_moved.wait(g, [&] { return m_stop.load() || m_shown + kLeadFrames >= frame; });
    return !m_stop.load();
}

void CGridAudio::Feed(const FRAME_RECORD& record)
{
    int codec = record.family;
    AUDIO_FORMAT_WORDS format;
    uint8_t payload[AUDIO_RECORD_MAX + 4];
    // The payload is capped at AUDIO_RECORD_MAX. Four zero bytes follow it, so a partial last word
    // is swapped with zeros.
    const uint32_t length = std::min<uint32_t>(record.payloadLength, uint32_t(AUDIO_RECORD_MAX));
    if (length > 0)
        std::memcpy(payload, record.payload, length);
    std::memset(payload + length, 0, 4);
    if (record.family == 2) {
        // Family 2 stores its audio codes in reversed 32-bit words.
        const uint32_t words = (length + 3) & ~3u;
        for (uint32_t i = 0; i + 3 < words; i += 4) {
            std::swap(payload[i], payload[i + 3]);
            std::swap(payload[i + 1], payload[i + 2]);
        }
    }
    // A codec name in the header overrides the family and supplies bits and rate.
    const int named = CodecIdFromName(record.header.codecName);
    if (named > 0) {
        codec = named;
        format.word[1] = record.header.AudioBits();
        format.word[2] = record.header.AudioRate();
    }
    m_sink.PlayTimedFrame(length, payload, codec, record.stamp, format, 1);
}

void CGridAudio::Run(std::string path, int64_t from)
{
    // Audio records carry the record index of the video record read before
    // them; the video records' indexes give the frame each one precedes,
    // the frame whose time the sound starts at.
    std::vector<uint32_t> videoRecords;
    CClipWalker walker;
    walker.SetStop(&m_stop);
    walker.Run(
        path, [&](const FRAME_RECORD& v) { videoRecords.push_back(v.recordIndex); },
        [&](const FRAME_RECORD& a) {
            if (m_stop)
                return;
            // This counts the video records with index at most videoBefore, which is the 0-based
            // number of the frame that follows. With video records 0, 2, 5 and videoBefore 2 it
            // gives 2, the frame at record 5.
            const int64_t before =
                int64_t(std::upper_bound(videoRecords.begin(), videoRecords.end(), a.videoBefore) -
                        videoRecords.begin());
            // Sound before the start frame is skipped without waiting.
            if (before < from || !WaitFor(before))
                return;
            Feed(a);
        });
}
