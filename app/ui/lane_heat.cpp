// LaneHeat.
#include "app/ui/lane_heat.h"

#include <algorithm>
#include <cmath>

#include "app/activity/activity_model.h"

std::vector<HEAT_COLUMN> LaneHeat(const SET_CLIP& clip, const std::vector<uint16_t>& scores,
                                  const CTimelineLayout& layout, int left, int right)
{
    std::vector<HEAT_COLUMN> columns;
    // A frame counts only if it has both a score and a place in the clip, so the smaller of the
    // two counts is used.
    const int64_t frames = std::min<int64_t>(int64_t(scores.size()), clip.frames);
    // Empty when there are no frames, no time or duration, or when the clip lies wholly outside
    // the view.
    if (frames <= 0 || clip.durationMs <= 0 || !clip.haveTime || clip.EndMs() < layout.ViewStart() ||
        clip.startMs > layout.ViewEnd())
        return columns;
    // Each column [x, x + 1) takes the frames whose span overlaps its time.
    const int from = std::max(left, int(std::floor(layout.XOf(clip.startMs))));
    const int to = std::min(right, int(std::floor(layout.XOf(clip.EndMs()))));
    for (int x = from; x <= to; ++x) {
        const int64_t a = std::max(layout.MsAt(x), clip.startMs);
        // The column's time [MsAt(x), MsAt(x+1)) is clipped to the clip's span. b - 1 is then the
        // last millisecond inside the column, which gives the last frame.
        const int64_t b = std::min(layout.MsAt(x + 1), clip.EndMs());  // exclusive
        if (b <= a)
            continue;
        const int64_t f0 = FrameAtMs(clip, a), f1 = std::min(FrameAtMs(clip, b - 1), frames - 1);
        // kNoActivityScore marks unscored frames. A column whose frames are all unscored is
        // skipped; otherwise it takes the highest score, so scores 5, none and 9 give 9.
        uint16_t top = kNoActivityScore;
        for (int64_t f = f0; f <= f1; ++f) {
            const uint16_t s = scores[size_t(f)];
            if (s != kNoActivityScore && (top == kNoActivityScore || s > top))
                top = s;
        }
        if (top != kNoActivityScore)
            columns.push_back({x, top});
    }
    return columns;
}
