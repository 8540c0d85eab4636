// BuildLanes, SortClips.
#include "app/set/set_ranges.h"

#include <algorithm>
#include <tuple>

void SortClips(std::vector<SET_CLIP>& clips)
{
    // Stable, so clips equal on all five keys keep their input order. Camera order decides first;
    // the name separates cameras that share an order.
    std::stable_sort(clips.begin(), clips.end(), [](const SET_CLIP& a, const SET_CLIP& b) {
        return std::tie(a.cameraOrder, a.cameraName, a.startMs, a.fileName, a.path) <
               std::tie(b.cameraOrder, b.cameraName, b.startMs, b.fileName, b.path);
    });
}

std::vector<CAMERA_LANE> BuildLanes(const std::vector<SET_CLIP>& clips, int64_t joinMs)
{
    std::vector<CAMERA_LANE> lanes;
    for (size_t i = 0; i < clips.size(); ++i) {
        const SET_CLIP& c = clips[i];
        // Expects clips sorted by camera, so each camera's clips are consecutive; a name seen
        // again after another camera would open a second lane.
        if (lanes.empty() || lanes.back().name != c.cameraName) {
            lanes.emplace_back();
            lanes.back().name = c.cameraName;
            lanes.back().order = c.cameraOrder;
        }
        // The lane lists every clip, including those without time, which are then left out of
        // ranges.
        lanes.back().clips.push_back(i);
    }
    for (CAMERA_LANE& lane : lanes) {
        std::vector<size_t> timed;
        for (const size_t i : lane.clips)
            if (clips[i].haveTime)
                timed.push_back(i);
        std::stable_sort(timed.begin(), timed.end(),
                         [&](size_t a, size_t b) { return clips[a].startMs < clips[b].startMs; });
        // Overlaps are measured against the clip reaching furthest so far, not just the one before
        // it, so a long clip overlapping several later ones is caught each time.
        size_t reach = 0;  // the clip that ends last so far
        for (size_t k = 0; k < timed.size(); ++k) {
            const SET_CLIP& c = clips[timed[k]];
            if (k == 0) {
                lane.covered.push_back({c.startMs, c.EndMs()});
                reach = timed[k];
                continue;
            }
            const SET_CLIP& r = clips[reach];
            // An overlap counts only beyond kOverlapSlackMs; its range runs from c's start to the
            // earlier of the two ends.
            if (c.startMs < r.EndMs() - kOverlapSlackMs)
                lane.overlaps.push_back({{c.startMs, std::min(r.EndMs(), c.EndMs())}, reach, timed[k]});
            TIME_RANGE& last = lane.covered.back();
            // With joinMs 2000 and the last range ending at 10000, a start at 11500 extends that
            // range, while a start at 13000 records gap [10000, 13000) and opens a new range.
            if (c.startMs - last.endMs > joinMs) {
                lane.gaps.push_back({last.endMs, c.startMs});
                lane.covered.push_back({c.startMs, c.EndMs()});
            } else {
                last.endMs = std::max(last.endMs, c.EndMs());
            }
            if (c.EndMs() > r.EndMs())
                reach = timed[k];
        }
    }
    return lanes;
}
