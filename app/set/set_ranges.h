// Per camera: which hours a set covers, where its gaps are and where clips
// overlap, from the clips' start and end times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/set/set_clip.h"

struct TIME_RANGE {
    int64_t startMs = 0, endMs = 0;
    int64_t Length() const { return endMs - startMs; }
};

struct SET_OVERLAP {
    TIME_RANGE range;
    size_t first = 0, second = 0;  // the clips (indexes into the set)
};

struct CAMERA_LANE {
    std::string name;
    int order = 0;
    std::vector<size_t> clips;  // indexes into the set, by start time
    std::vector<TIME_RANGE> covered;
    std::vector<TIME_RANGE> gaps;
    std::vector<SET_OVERLAP> overlaps;
};

// Clips closer than joinMs count as one covered range (no gap). Recording
// times have whole seconds, so two clips overlap only by more than
// kOverlapSlackMs.
inline constexpr int64_t kDefaultJoinMs = 2000;
inline constexpr int64_t kOverlapSlackMs = 1000;

// The lanes of clips sorted by camera and start time, in camera order.
// Clips without recording times are left out of the ranges.
std::vector<CAMERA_LANE> BuildLanes(const std::vector<SET_CLIP>& clips, int64_t joinMs = kDefaultJoinMs);

// Sorts clips by camera order, camera name, start time and file name.
void SortClips(std::vector<SET_CLIP>& clips);
