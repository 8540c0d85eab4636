// One clip of an evidence set as the Clips panel, the timeline and
// `quorvex-cli set` show it: the facts its headers give, and the state of
// its integrity check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ClipIntegrity {
    NotChecked,
    Checking,
    Intact,        // every checked frame passed
    FramesFailed,  // read to its end, some frames failed their check
    Damaged,       // cannot be read to its end (cut, broken record)
};

// What the integrity check of one clip found.
struct CLIP_CHECK {
    ClipIntegrity state = ClipIntegrity::NotChecked;
    int64_t checked = 0;    // frames that carry a check value
    int64_t unchecked = 0;  // frames without one
    std::vector<uint32_t> failedFrames;  // 0-based video frame numbers
    std::string error;      // why a damaged clip was not read through
};

struct SET_CLIP {
    std::string path;
    std::string fileName;
    bool avi = false;
    // Camera: the frames' camera number from 0 (-1 unknown), and the IP
    // camera of the file header (0 none).
    int camera = -1;
    int ipCamera = 0;
    std::string cameraName;  // "1", "IP 3", "?"
    int cameraOrder = 0;     // sorts the cameras
    bool haveTime = false;
    uint32_t firstTime = 0, lastTime = 0;  // recording times, seconds since 1970 UTC
    int64_t startMs = 0;     // first video frame, ms since 1970 UTC
    int64_t durationMs = 0;  // first video frame to the end of the last
    uint32_t width = 0, height = 0;
    int codec = -1;          // codec id (codec_id.h), -1 unknown
    bool sound = false;
    int64_t frames = 0;      // video frames
    bool headerDamaged = false;  // the header walk stopped early

    // The check, with progress while it runs (0..100) and whether the file
    // changed since a cached result was taken.
    CLIP_CHECK check;
    int progress = 0;
    bool changed = false;
    bool fromCache = false;
    // The set's generation at this clip's last change (clip_set_model.h).
    uint64_t stamp = 0;

    int64_t EndMs() const { return startMs + durationMs; }
};

// "not checked", "checking 40%", "intact", "3 frames failed", "damaged".
std::string IntegrityText(const SET_CLIP& clip);
// "not_checked", "checking", "intact", "frames_failed", "damaged".
const char* IntegrityKey(ClipIntegrity state);
// The same clips in the same order (their paths), whatever their states.
bool SameClips(const std::vector<SET_CLIP>& a, const std::vector<SET_CLIP>& b);
