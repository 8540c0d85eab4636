// ScanActivityInOrder over CClipWalker and CAviClipWalker with one decode
// loop; the pictures go to ReduceLuma and the model as they come.
#include "app/activity/activity_walk.h"

#include "app/activity/luma_reduce.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

namespace {

// Turns each walked frame into scan entries: one CFrameDecodeLoop decodes, ReduceLuma shrinks the
// picture and a single CActivityModel scores it, so frames must arrive in file order.
class CInOrderScan {
public:
    CInOrderScan(const ACTIVITY_PARAMS& params, const std::atomic<bool>* cancel, ACTIVITY_SCAN* scan)
        : m_model(params), m_cancel(cancel), m_scan(scan)
    {
    }

    bool Cancelled() const { return m_cancel && m_cancel->load(); }

    // One video frame's outcome; false once cancelled.
    bool Take(FrameOutcome outcome, long long frame, uint32_t time, int fps)
    {
        if (Cancelled())
            return false;
        const size_t at = size_t(frame);
        // Grows both vectors to cover this frame; frames never decoded keep kNoActivityScore and
        // time 0.
        if (m_scan->scores.size() <= at) {
            m_scan->scores.resize(at + 1, kNoActivityScore);
            m_scan->times.resize(at + 1, 0);
        }
        // A frame that did not decode still returns true, so the walk goes on.
        if (outcome != FrameOutcome::Decoded)
            return true;
        // Picture size and fps are taken from the first decoded frame only.
        if (!m_sized) {
            m_scan->width = int(m_loop.Width()), m_scan->height = int(m_loop.Height()), m_scan->fps = fps;
            m_sized = true;
        }
        // The loop's picture is reduced with its width passed as the row stride.
        ReduceLuma(m_loop.Picture(), ptrdiff_t(m_loop.Width()), int(m_loop.Width()), int(m_loop.Height()),
                   &m_reduced);
        m_scan->scores[at] = m_model.Feed(m_reduced);
        m_scan->times[at] = time;
        return true;
    }

    CFrameDecodeLoop& Loop() { return m_loop; }

private:
    CFrameDecodeLoop m_loop{PictureFormat::Planar420};
    CActivityModel m_model;
    const std::atomic<bool>* m_cancel;
    ACTIVITY_SCAN* m_scan;
    REDUCED_LUMA m_reduced;
    bool m_sized = false;
};

}  // namespace

bool ScanActivityInOrder(const std::string& path, const ACTIVITY_PARAMS& params, const std::atomic<bool>* cancel,
                         ACTIVITY_SCAN* scan, std::string* error)
{
    FILE_IDENTITY identity;
    const bool known = ReadFileIdentity(path, &identity, error);
    // Without a readable identity the cache is neither read nor written, but the clip is still
    // scanned.
    if (known && LoadActivityScan(path, identity, params, scan))
        return true;
    *scan = ACTIVITY_SCAN{};
    CInOrderScan s(params, cancel, scan);
    WALK_END end;
    if (IsAviClip(path)) {
        scan->avi = true;
        CAviClipWalker walker;
        // Once Take returns false, later chunks are skipped without decoding while the walker runs
        // to its end.
        bool wanted = true;
        uint32_t time = 0;
        walker.Run(path, [&](const AVI_WALK_FRAME& f) {
            if (!wanted)
                return;
            const FrameOutcome outcome =
                s.Loop().DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize());
            // A chunk without its own info keeps the last known time.
            if (const AVI_FRAME_INFO* info = s.Loop().LastAviInfo())
                time = info->time;
            const uint32_t h = s.Loop().Height();
            // Heights 288 and 576 give 25 frames a second, any other height 30.
            wanted = s.Take(outcome, f.index, time, h == 288 || h == 576 ? 25 : 30);
        });
        end = walker.End();
    } else {
        CClipWalker walker;
        bool wanted = true;
        long long frame = 0;
        walker.Run(
            path,
            [&](const FRAME_RECORD& r) {
                if (wanted)
                    wanted = s.Take(s.Loop().DecodeRecord(r), frame, r.header.time,
                                    r.header.standard == STANDARD_PAL ? 25 : 30);
                // The counter advances for every record, decoded or not, so it stays the frame
                // index.
                ++frame;
            },
            {});
        end = walker.End();
    }
    if (s.Cancelled()) {
        *error = "cancelled";
        return false;
    }
    if (!end.complete) {
        *error = end.error.empty() ? "the clip could not be read to its end" : end.error;
        return false;
    }
    // Only a complete walk with tailCut 0 and a known identity is cached; a failed save still
    // leaves the scan returned as good.
    if (known && end.tailCut == 0) {
        std::string ignored;
        SaveActivityScan(path, identity, params, *scan, &ignored);  // a scan that cannot be kept is still good
    }
    return true;
}
