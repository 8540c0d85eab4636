// The export's picture times: the clip's stamps on one clock, with steps
// that go backwards or leap replaced by the nominal frame interval, so that
// a recorder's clock jump or wrap keeps every picture in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A step between two pictures' stamps is kept when it is above 0 and at most
// this long; any other step becomes the nominal frame interval.
inline constexpr int64_t kLongestStampStepMs = 10000;

struct STAMP_REPAIRS {
    int64_t count = 0;        // steps replaced
    int64_t firstFrame = -1;  // frame number of the first picture whose step was replaced
};

// Rewrites ms (one stamp per video frame, in frame order) in place: the
// first stamp stays, every later one is the one before plus its step, or
// plus intervalMs where the step is out of range. intervalMs below 1 counts
// as 40.
STAMP_REPAIRS RepairStamps(std::vector<int64_t>& ms, int intervalMs);

// The summary line: "time stamps repaired: 2 steps did not move forward or
// leapt more than 10 s (first at frame 17); each became 40 ms". "" for none.
std::string StampRepairText(const STAMP_REPAIRS& repairs, int intervalMs);
