// CheckClip: verify's per-frame checks, summed up for the set.
#include "app/set/clip_check.h"

#include "app/walk/frame_checks.h"

bool CheckClip(const std::string& path, const std::atomic<bool>* stop, const CheckProgressFn& progress,
               CLIP_CHECK* result)
{
    *result = CLIP_CHECK{};
    // On false, result keeps the default CLIP_CHECK it was reset to just above, so a caller never
    // sees half-filled counts.
    FRAME_CHECK_OPTIONS options;
    options.stop = stop;
    options.progress = progress;
    CLIP_FRAME_CHECKS c;
    if (!CheckClipFrames(path, options, &c))
        return false;
    // Checked frames are the walk's first and second counts added together; each failure gives
    // only its frame number, kept in the walk's order.
    result->checked = c.first + c.second;
    result->unchecked = c.unchecked;
    result->failedFrames.reserve(c.failures.size());
    for (const CLIP_FRAME_CHECKS::FAILURE& f : c.failures)
        result->failedFrames.push_back(f.frame);
    // An error text wins over failed frames: a walk that ended badly marks the clip Damaged even
    // if some frames also failed, and FramesFailed needs an empty error.
    result->error = WalkErrorText(c.end, true);
    if (!result->error.empty())
        result->state = ClipIntegrity::Damaged;
    else if (!result->failedFrames.empty())
        result->state = ClipIntegrity::FramesFailed;
    else
        result->state = ClipIntegrity::Intact;
    return true;
}
