// CDisplayThread: the notice for a clip that plays to its end without one
// frame on screen (it has frames, but none that decodes).
#include "app/playback/display_thread.h"

void CDisplayThread::ReportNothingShownOnce()
{
    if (m_pictureShown.load())
        return;
    if (m_clipMode.load() == CLIP_EXPORT) {
        // A reader that stopped at damage has said so already.
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        if (!m_reader->ErrorDetail().empty())
            return;
    }
    if (m_nothingShownReported.exchange(1))
        return;
    CPlayerWindow& window = *m_ctx.window;
    window.ShowPlaybackNotice(
        window.GetString("MESSAGE", "NODECODABLE", "No frame of this clip can be decoded; there is nothing to show."),
        NOTICE_STOP);
}
