// A view's decode pipeline: the exact-seek walk, the decode loop and a
// short picture queue.
#include "app/grid/grid_source.h"

#include <limits>
#include <utility>

#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

// At least one slot is kept, because Push waits while the queue holds m_depth pictures.
CGridSource::CGridSource(size_t depth) : m_depth(depth < 1 ? 1 : depth) {}

CGridSource::~CGridSource() { Stop(); }

void CGridSource::Start(const std::string& path, bool avi, int64_t from)
{
    // Stop joins any earlier walk first, so only one walk runs at a time and m_stop can be cleared
    // after it.
    Stop();
    m_path = path;
    m_from = from;
    m_stop = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_ended = false;
    }
    m_thread = std::thread(&CGridSource::Run, this, path, avi, from);
}

void CGridSource::Stop()
{
    // m_stop is set before the notify, so a Push waiting for room wakes and returns false; the
    // walkers also poll m_stop.
    m_stop = true;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_room.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> g(m_lock);
    // Buffers of dropped pictures are kept for reuse by later pictures.
    for (GRID_PICTURE& p : m_queue)
        m_spare.push_back(std::move(p.planar));
    m_queue.clear();
    m_path.clear();
    m_from = -1;
}

bool CGridSource::TakeUpTo(int64_t upTo, GRID_PICTURE* out)
{
    std::lock_guard<std::mutex> g(m_lock);
    bool took = false;
    // Older due pictures are dropped and their buffers recycled: a queue of 10, 11, 12 with upTo
    // 11 gives 11, recycles 10's buffer and keeps 12.
    while (!m_queue.empty() && m_queue.front().frame <= upTo) {
        if (took)
            m_spare.push_back(std::move(out->planar));
        *out = std::move(m_queue.front());
        m_queue.pop_front();
        took = true;
    }
    // Room has opened, so a decode thread blocked in Push can go on.
    if (took)
        m_room.notify_all();
    return took;
}

int64_t CGridSource::HeadFrame() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_queue.empty() ? -1 : m_queue.front().frame;
}

bool CGridSource::Drained() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_ended && m_queue.empty();
}

std::vector<uint8_t> CGridSource::SpareBuffer()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_spare.empty())
        return {};
    std::vector<uint8_t> b = std::move(m_spare.back());
    m_spare.pop_back();
    return b;
}

bool CGridSource::Push(GRID_PICTURE&& picture)
{
    std::unique_lock<std::mutex> g(m_lock);
    m_room.wait(g, [this] { return m_stop.load() || m_queue.size() < m_depth; });
    if (m_stop)
        return false;
    m_queue.push_back(std::move(picture));
    return true;
}

void CGridSource::Run(std::string path, bool avi, int64_t from)
{
    // The loop's buffers are large: one for the source's life, afresh per walk.
    if (!m_loop)
        m_loop = std::make_unique<CFrameDecodeLoop>(PictureFormat::Planar420);
    else
        m_loop->Restart();
    CFrameDecodeLoop& loop = *m_loop;
    // wanted turns false once Push reports a stop, and later callbacks then return at once.
    bool wanted = true;
    const auto keep = [&](int64_t frame, const uint32_t* mode) {
        GRID_PICTURE p;
        p.frame = frame;
        p.width = loop.Width();
        p.height = loop.Height();
        p.planar = SpareBuffer();
        // The decoded picture is copied into a recycled buffer when one is spare.
        p.planar.assign(loop.Picture(), loop.Picture() + loop.PictureSize());
        if (mode)
            p.mode = *mode, p.haveMode = true;
        wanted = Push(std::move(p));
    };
    if (avi) {
        CAviClipWalker walker;
        walker.SetStop(&m_stop);
        walker.Run(path, [&](const AVI_WALK_FRAME& f) {
            if (!wanted)
                return;
            const FrameOutcome outcome =
                loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize());
            // Frames from the walk's start up to from are decoded, but only frames from `from` on
            // are queued.
            if (outcome == FrameOutcome::Decoded && int64_t(f.index) >= from)
                keep(f.index, nullptr);
        });
    } else {
        CClipWalker walker;
        walker.SetStop(&m_stop);
        walker.RunPictures(path, from, std::numeric_limits<long long>::max(), [&](const FRAME_RECORD& r, long long frame) {
            if (!wanted)
                return;
            // Records carrying only stream headers feed the decoder without giving a frame.
            if (frame == CClipWalker::kHeadersOnly) {
                loop.TakeStreamHeaders(r);
                return;
            }
            const FrameOutcome outcome = loop.DecodeRecord(r);
            if (outcome == FrameOutcome::Decoded && frame >= from)
                keep(frame, &r.header.mode);
        });
    }
    // Set once the walk ends or is stopped, so Drained turns true when the queue is also empty.
    std::lock_guard<std::mutex> g(m_lock);
    m_ended = true;
}
