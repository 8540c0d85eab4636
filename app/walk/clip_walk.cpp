// CClipWalker: reads in small batches so memory stays flat.
#include "app/walk/clip_walk.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "app/clipfiles/record_index.h"

namespace {

std::atomic<CClipWalker::ReadProgressFn> g_readProgress{nullptr};

void ShowRead(uint64_t done, uint64_t total)
{
    const CClipWalker::ReadProgressFn fn = g_readProgress.load(std::memory_order_relaxed);
    if (fn && total > (64u << 20))
        fn(done, total);
}

}  // namespace

void CClipWalker::SetReadProgress(ReadProgressFn fn)
{
    g_readProgress.store(fn, std::memory_order_relaxed);
}

bool CClipWalker::Open(const std::string& path)
{
    m_opened = m_complete = false;
    m_tailCut = 0;
    m_error.clear();
    m_reader.Reset();
    m_queue.Clear();
    if (!m_reader.Open(path)) {
        m_error = m_reader.ErrorDetail();
        return false;
    }
    return true;
}

bool CClipWalker::Run(const std::string& path, const RecordFn& onVideo, const RecordFn& onAudio)
{
    if (!Open(path))
        return false;
    return ReadAll([&] {
        bool any = false;
        while (const FRAME_RECORD* v = m_queue.PeekVideo()) {
            if (onVideo)
                onVideo(*v);
            m_queue.PopVideo();
            any = true;
        }
        while (const FRAME_RECORD* a = m_queue.PeekAudio()) {
            if (onAudio)
                onAudio(*a);
            m_queue.PopAudio();
            any = true;
        }
        return any;
    });
}

bool CClipWalker::RunTaking(const std::string& path, const TakeFn& onVideo)
{
    if (!Open(path))
        return false;
    return ReadAll([&] {
        bool any = false;
        WALK_RECORD r;
        while (m_queue.TakeVideo(&r)) {
            onVideo(std::move(r));
            any = true;
        }
        while (m_queue.PeekAudio()) {
            m_queue.PopAudio();
            any = true;
        }
        return any;
    });
}

bool CClipWalker::ReadAll(const std::function<bool()>& drain)
{
    m_opened = true;
    for (;;) {
        const int n = m_reader.ReadRecords(64, COUNT_ALL, LIMIT_RECORDS);
        const bool any = drain();
        ShowRead(m_reader.Position(), m_reader.FileSize());
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            m_error = "stopped";
            return false;
        }
        if (!m_reader.ErrorDetail().empty()) {
            m_error = m_reader.ErrorDetail();
            return false;
        }
        if (m_reader.TrailingBytes()) {
            // The file ends inside a frame header: everything before it is read.
            m_tailCut = m_reader.TrailingBytes();
            break;
        }
        if (n == 0 && !any && m_reader.Position() >= m_reader.FileSize())
            break;
    }
    m_complete = true;
    return true;
}

bool CClipWalker::RunPictures(const std::string& path, long long from, long long to,
                              const NumberedFn& onVideo)
{
    return ReadPictures(
        path, from, to,
        [&] {
            long long video = 0;
            return Run(path, [&](const FRAME_RECORD& r) { onVideo(r, video++); }, {});
        },
        [&](long long picture) {
            if (picture >= 0 || picture == kHeadersOnly)
                onVideo(*m_queue.PeekVideo(), picture);
            m_queue.PopVideo();
        });
}

bool CClipWalker::RunPicturesTaking(const std::string& path, long long from, long long to,
                                    const NumberedTakeFn& onVideo)
{
    return ReadPictures(
        path, from, to,
        [&] {
            long long video = 0;
            return RunTaking(path, [&](WALK_RECORD&& r) { onVideo(std::move(r), video++); });
        },
        [&](long long picture) {
            WALK_RECORD r;
            m_queue.TakeVideo(&r);
            if (picture >= 0 || picture == kHeadersOnly)
                onVideo(std::move(r), picture);
            else
                Recycle(std::move(r.block));
        });
}

bool CClipWalker::ReadPictures(const std::string& path, long long from, long long to,
                               const std::function<bool()>& fullWalk,
                               const std::function<void(long long picture)>& take)
{
    if (!Open(path))
        return false;
    CRecordIndex index;
    index.Build(path, m_reader.Layout());
    const int64_t firstKey = index.KeyFrameAtOrAfter(0);
    if (firstKey < 0 || index.Damaged()) {
        // A full walk, every video record numbered.
        return fullWalk();
    }
    m_opened = true;
    const int64_t count = int64_t(index.VideoCount());
    if (from < 0 || from >= count) {
        m_complete = true;
        return true;
    }
    // Frames before the first key frame give no picture: start there.
    const int64_t key = std::max<int64_t>(index.KeyFrameAtOrBefore(uint64_t(from)), firstKey);
    const int64_t headers = index.HeaderFrameAtOrBefore(uint64_t(key));
    if (headers >= 0 && headers < key && !TakeHeaderRecord(index, uint64_t(headers), take))
        return false;
    uint64_t record = 0, offset = 0;
    if (!index.VideoRecord(uint64_t(key), &record) || !index.PositionAfter(record, &offset) ||
        !m_reader.SeekToOffset(offset)) {
        m_error = "cannot seek to video frame " + std::to_string(key);
        return false;
    }
    m_reader.SetRecordIndex(uint32_t(record));
    int64_t video = key;
    const int64_t last = std::min<int64_t>(count - 1, to);
    while (video <= last) {
        if (m_stop && m_stop->load()) {
            m_error = "stopped";
            return false;
        }
        const int n = m_reader.ReadRecords(16, COUNT_VIDEO, LIMIT_RECORDS);
        while (m_queue.PeekVideo()) {
            take(video <= last ? (long long)video : -1);
            ++video;
        }
        while (m_queue.PeekAudio())
            m_queue.PopAudio();
        if (!m_reader.ErrorDetail().empty()) {
            m_error = m_reader.ErrorDetail();
            return false;
        }
        if (n == 0)
            break;
    }
    m_complete = true;
    return true;
}

bool CClipWalker::TakeHeaderRecord(const CRecordIndex& index, uint64_t video,
                                   const std::function<void(long long picture)>& take)
{
    uint64_t record = 0, offset = 0;
    if (!index.VideoRecord(video, &record) || !index.PositionAfter(record, &offset) ||
        !m_reader.SeekToOffset(offset)) {
        m_error = "cannot seek to video frame " + std::to_string(video);
        return false;
    }
    m_reader.SetRecordIndex(uint32_t(record));
    m_reader.ReadRecords(1, COUNT_VIDEO, LIMIT_RECORDS);
    if (m_queue.PeekVideo())
        take(kHeadersOnly);
    m_queue.Clear();
    if (!m_reader.ErrorDetail().empty()) {
        m_error = m_reader.ErrorDetail();
        return false;
    }
    // The key frame is read as straight after the open.
    m_reader.Reset();
    return true;
}
