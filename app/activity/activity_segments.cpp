// FindSegments: one pass with hysteresis, then the gaps bridged and the
// short segments dropped.
#include "app/activity/activity_segments.h"

#include <algorithm>

#include "app/activity/activity_model.h"

namespace {

// Sets the segment's peak and rounded mean over its frames, skipping frames without a picture; the
// quiet frames of a bridged gap count towards the mean. Scores 5 and 2 give mean (7 + 1) / 2 = 4.
void Measure(const std::vector<uint16_t>& scores, ACTIVITY_SEGMENT* s)
{
    uint64_t sum = 0, count = 0;
    s->peak = 0;
    for (long long f = s->first; f <= s->last; ++f) {
        const uint16_t v = scores[size_t(f)];
        if (v == kNoActivityScore)
            continue;
        s->peak = std::max(s->peak, v);
        sum += v, ++count;
    }
    s->mean = count ? uint16_t((sum + count / 2) / count) : 0;
}

}  // namespace

std::vector<ACTIVITY_SEGMENT> FindSegments(const std::vector<uint16_t>& scores, const SEGMENT_PARAMS& params)
{
    const int high = std::max<int>(1, params.threshold);
    // With threshold 25 and low unset, low is 12; an explicit low above the threshold is lowered
    // to it.
    const int low = params.low < 0 ? std::max(1, high / 2) : std::min(params.low, high);
    std::vector<ACTIVITY_SEGMENT> found;
    bool open = false;
    ACTIVITY_SEGMENT cur;
    for (size_t i = 0; i < scores.size(); ++i) {
        const uint16_t v = scores[i];
        if (v == kNoActivityScore)
            continue;
        if (!open && v >= high) {
            open = true;
            cur.first = cur.last = (long long)i;
        } else if (open && v >= low) {
            cur.last = (long long)i;
        } else if (open) {
            found.push_back(cur);
            open = false;
        }
    }
    if (open)
        found.push_back(cur);

    std::vector<ACTIVITY_SEGMENT> merged;
    for (const ACTIVITY_SEGMENT& s : found) {
        // The gap is the frames strictly between two segments: last 10 and first 13 leave 2,
        // bridged when gapFrames is at least 2.
        if (!merged.empty() && s.first - merged.back().last - 1 <= params.gapFrames)
            merged.back().last = s.last;
        else
            merged.push_back(s);
    }
    std::vector<ACTIVITY_SEGMENT> out;
    for (ACTIVITY_SEGMENT& s : merged) {
        // Length is checked after bridging, so short pieces joined into a long enough segment are
        // kept.
        if (s.last - s.first + 1 < params.minFrames)
            continue;
        Measure(scores, &s);
        out.push_back(s);
    }
    return out;
}
