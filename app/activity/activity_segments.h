// Segments of activity from the per-frame scores: a segment starts at a
// frame whose score reaches the threshold and goes on while scores stay at
// or above the lower hysteresis level; short quiet gaps are bridged and
// short segments dropped.
#pragma once

#include <cstdint>
#include <vector>

struct SEGMENT_PARAMS {
    uint16_t threshold = 25;  // score that starts a segment (hundredths of a percent)
    int low = -1;             // score that keeps it going; < 0: half the threshold
    long long minFrames = 1;  // shorter segments are dropped
    long long gapFrames = 0;  // quiet gaps of at most this many frames are bridged
};

struct ACTIVITY_SEGMENT {
    long long first = 0, last = 0;  // frame numbers, inclusive
    uint16_t peak = 0;              // highest score
    uint16_t mean = 0;              // mean score of the frames with scores
};

// scores[i] is frame i's score (kNoActivityScore: no picture; such frames
// neither start nor end a segment).
std::vector<ACTIVITY_SEGMENT> FindSegments(const std::vector<uint16_t>& scores, const SEGMENT_PARAMS& params);
