// The activity heat of a clip's bar in the set's timeline, without
// widgets: per pixel column of the view the highest score of the clip's
// frames whose time overlaps it, the frames placed in time as the timeline
// places them (spread evenly over the clip's span).
#pragma once

#include <cstdint>
#include <vector>

#include "app/set/set_clip.h"
#include "app/set/timeline_layout.h"

struct HEAT_COLUMN {
    int x = 0;           // the column's left pixel
    uint16_t score = 0;  // the highest score of its frames
};

// The columns from left to right (pixels, inclusive) that hold a scored
// frame of the clip, in order; frames without a score (no picture) and
// frames past the clip's frame count are left out.
std::vector<HEAT_COLUMN> LaneHeat(const SET_CLIP& clip, const std::vector<uint16_t>& scores,
                                  const CTimelineLayout& layout, int left, int right);
