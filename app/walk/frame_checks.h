// The per-frame integrity checks of a whole clip, as `quorvex-cli verify`
// and the set's background verifier make them: every video frame that
// carries a check value is checked (export clips: key frames by MD5, delta
// frames by CRC-16; AVI clips: digests and CRCs), as playback does with the
// check switched on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/walk/walk_end.h"

struct FRAME_CHECK_OPTIONS {
    // Threads that check export frames while this one reads (1: all on
    // this thread). AVI clips are checked on this thread.
    int threads = 1;
    // Ends the walk when it turns true; null for none.
    const std::atomic<bool>* stop = nullptr;
    // Told the bytes read so far and the file's size, now and then, from
    // the calling thread.
    std::function<void(uint64_t done, uint64_t total)> progress;
};

struct CLIP_FRAME_CHECKS {
    bool avi = false;
    // Checked frames by kind (export: key, delta; AVI: digest, CRC) and the
    // frames without a check value.
    int64_t first = 0, second = 0, unchecked = 0;
    // Failed frames by frame number (the 0-based video frame index),
    // ascending, with their record index (-1 in AVI clips).
    struct FAILURE {
        uint32_t frame = 0;
        int64_t record = -1;
    };
    std::vector<FAILURE> failures;
    WALK_END end;
};

// Walks the clip at path (AVI or export) to its end with the checks.
// Returns false when options.stop turned true before the end (result then
// says nothing).
bool CheckClipFrames(const std::string& path, const FRAME_CHECK_OPTIONS& options, CLIP_FRAME_CHECKS* result);
