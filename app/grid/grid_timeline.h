// A camera's recordings on one time axis: its clips with the recording
// time of every video frame, and the frame shown at a given time (the last
// recorded at or before it), or none when the camera did not record then.
// Plain data and functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GRID_CLIP {
    std::string path;
    long setIndex = -1;  // the clip's row in its set, -1 none
    bool avi = false;
    // Recording time of each video frame (0-based video frame index), ms
    // since 1970 UTC, never decreasing.
    std::vector<int64_t> frameMs;
    int64_t endMs = 0;  // after the last frame: its time plus one frame interval

    int64_t StartMs() const { return frameMs.empty() ? endMs : frameMs.front(); }
};

struct GRID_CAMERA {
    std::string name;
    std::vector<GRID_CLIP> clips;  // by start time
};

// A frame of a camera: the clip (index into its clips) and the frame.
struct GRID_POS {
    int clip = -1;
    int64_t frame = -1;
    bool Valid() const { return clip >= 0 && frame >= 0; }
    bool operator==(const GRID_POS&) const = default;
};

struct GRID_PICK {
    bool recording = false;  // a clip covers the time
    GRID_POS pos;            // the frame shown (recording only)
    int64_t frameMs = -1;    // its recording time
    int64_t nextMs = -1;     // not recording: when the camera records next, -1 never
};

// Frame times from the whole seconds the records carry, spread over each
// second as the window's counter spreads them; the end adds one interval.
GRID_CLIP ClipFromSeconds(const std::vector<uint32_t>& seconds);
// Evenly spaced frames from startMs over durationMs (AVI clips).
GRID_CLIP ClipFromSpan(int64_t startMs, int64_t durationMs, int64_t frames);

// The frame recorded last at or before ms in the clips covering ms (the
// latest-starting one when clips overlap); else no recording, with the
// next clip's start.
GRID_PICK PickAt(const GRID_CAMERA& camera, int64_t ms);
// The last frame recorded before ms in any clip, recording or not; invalid
// when none.
GRID_POS LastBefore(const GRID_CAMERA& camera, int64_t ms);
// Moves pos n frames on (back for n < 0), into the next or previous clip
// at a clip's end. Returns the frames actually moved (stops at the ends).
int64_t MoveFrames(const GRID_CAMERA& camera, GRID_POS* pos, int64_t n);
// The recording time of a frame, -1 when pos is not one.
int64_t TimeOf(const GRID_CAMERA& camera, const GRID_POS& pos);
// The first frame time and the end of the last clip; false without clips.
bool CameraSpan(const GRID_CAMERA& camera, int64_t* startMs, int64_t* endMs);
