// The frame clock of the window's counter and its seek keys: the recording
// time of a video frame with milliseconds, the time since the clip's first
// frame, and the frame a given time away. Export clips are timed by the
// record index, AVI clips by their stream's rate. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CDisplayThread;
class CRecordIndex;

struct FRAME_CLOCK {
    int64_t frame = -1;       // the frame asked for, -1 none
    int64_t frames = 0;       // video frames known so far
    int64_t recordedMs = -1;  // recording time, ms since 1970 UTC; -1 not known
    int64_t elapsedMs = -1;   // since the first frame; -1 not known
    int64_t totalMs = -1;     // from the first to the last frame known; -1 not known
};

// The milliseconds of frame v within its recorded second. The recorders
// store whole seconds: the frames of one second are spread evenly over it,
// a second the clip begins inside ends with its frames, one it ends inside
// begins with them, each spaced as its neighbour second (or by its own
// count when that is larger). secondOf(u,
// &s) gives frame u's second, false for a frame not known. 0..999.
int FrameMsInSecond(const std::function<bool(int64_t, uint32_t*)>& secondOf, int64_t v);

// Export clips: frame v's recording time in ms since 1970 UTC, -1 when the
// index does not know it yet.
int64_t ExportFrameTimeMs(const CRecordIndex& index, int64_t v);

// The clock of frame (the frame on screen when -1 is given: none then).
FRAME_CLOCK FrameClockOf(CDisplayThread& thread, int64_t frame);

// The frame deltaMs away from frame in the clip's time (forward for a
// positive delta): the first one at least that far, or the clip's end;
// never frame itself unless there is no other. -1 without frames.
int64_t FrameAfterMs(CDisplayThread& thread, int64_t frame, int64_t deltaMs);

// "h:mm:ss.mmm" of a duration ("-" first when negative).
std::string DurationText(int64_t ms);
// "hh:mm:ss.mmm" of a recording time in the local zone; "" when not representable.
std::string TimeOfDayText(int64_t utcMs);
