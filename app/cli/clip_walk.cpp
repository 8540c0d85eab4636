// CClipWalker: reads in small batches so memory stays flat.
#include "app/cli/clip_walk.h"

#include <cstdio>

#include "app/cli/progress_line.h"

namespace {

// How far a large clip has been read, on the progress line.
void ShowRead(uint64_t done, uint64_t total)
{
    if (total <= (64u << 20) || !CProgressLine::Get().Enabled())
        return;
    char text[48];
    std::snprintf(text, sizeof text, "%5.1f%% of %llu MiB", 100.0 * double(done) / double(total),
                  (unsigned long long)(total >> 20));
    CProgressLine::Get().Update(text);
}

}  // namespace

bool CClipWalker::Run(const std::string& path, const RecordFn& onVideo, const RecordFn& onAudio)
{
    m_opened = m_complete = false;
    m_tailCut = 0;
    m_error.clear();
    m_reader.Reset();
    if (!m_reader.Open(path)) {
        m_error = m_reader.ErrorDetail();
        return false;
    }
    m_opened = true;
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
        ShowRead(m_reader.Position(), m_reader.FileSize());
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
