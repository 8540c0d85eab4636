// CClipWalker: reads in small batches so memory stays flat.
#include "app/cli/clip_walk.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

namespace {

class Progress {
public:
    explicit Progress(uint64_t total)
        : m_total(total), m_enabled(isatty(STDERR_FILENO) && total > (64u << 20))
    {
    }
    ~Progress()
    {
        if (m_shown)
            std::fprintf(stderr, "\r%*s\r", 40, "");
    }
    void Update(uint64_t done)
    {
        if (!m_enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        m_shown = true;
        std::fprintf(stderr, "\r%5.1f%% of %llu MiB", 100.0 * double(done) / double(m_total),
                     (unsigned long long)(m_total >> 20));
        std::fflush(stderr);
    }

private:
    uint64_t m_total;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace

bool CClipWalker::Open(const std::string& path)
{
    m_opened = false;
    m_error.clear();
    m_reader.Reset();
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
    m_opened = true;
    Progress progress(m_reader.FileSize());
    for (;;) {
        const int n = m_reader.ReadRecords(64, COUNT_ALL, LIMIT_RECORDS);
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
        progress.Update(m_reader.Position());
        if (!m_reader.ErrorDetail().empty()) {
            m_error = m_reader.ErrorDetail();
            return false;
        }
        if (m_reader.TrailingBytes()) {
            m_error = "the file ends inside a frame header (" +
                      std::to_string(m_reader.TrailingBytes()) + " bytes)";
            return false;
        }
        if (n == 0 && !any && m_reader.Position() >= m_reader.FileSize())
            break;
    }
    return true;
}

bool CClipWalker::RunPictures(const std::string& path, long long from, long long to,
                              const NumberedFn& onVideo)
{
    if (!Open(path))
        return false;
    CRecordIndex index;
    index.Build(path, m_reader.Layout());
    const int64_t firstKey = index.KeyFrameAtOrAfter(0);
    if (firstKey < 0 || index.Damaged()) {
        // A full walk numbers and reports exactly as without a range.
        long long picture = 0;
        return Run(path, [&](const FRAME_RECORD& r) { onVideo(r, picture++); }, {});
    }
    m_opened = true;
    const int64_t count = int64_t(index.VideoCount());
    const int64_t first = firstKey + from;
    if (from < 0 || first >= count)
        return true;
    const int64_t key = std::max<int64_t>(index.KeyFrameAtOrBefore(uint64_t(first)), firstKey);
    uint64_t record = 0, offset = 0;
    if (!index.VideoRecord(uint64_t(key), &record) || !index.PositionAfter(record, &offset) ||
        !m_reader.SeekToOffset(offset)) {
        m_error = "cannot seek to video frame " + std::to_string(key);
        return false;
    }
    m_reader.SetRecordIndex(uint32_t(record));
    int64_t video = key;
    const int64_t last = to == LLONG_MAX ? count - 1 : std::min<int64_t>(count - 1, firstKey + to);
    while (video <= last) {
        const int n = m_reader.ReadRecords(16, COUNT_VIDEO, LIMIT_RECORDS);
        while (const FRAME_RECORD* v = m_queue.PeekVideo()) {
            if (video <= last)
                onVideo(*v, (long long)(video - firstKey));
            ++video;
            m_queue.PopVideo();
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
    return true;
}
