// The report of quorvex-cli verify, the same for export and AVI clips: the
// counts and failures (text, or a JSON object), the one-line summary on
// stderr and the exit code (0 every checked frame passed, 1 some failed,
// 2 unreadable, damaged, or ending inside a frame header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/cli/finish_walk.h"
#include "app/cli/json_out.h"
#include "app/walk/frame_checks.h"

struct VERIFY_RESULT {
    const char* kind = nullptr;  // JSON "kind"
    // Two kinds of check with their JSON keys and their words in the text.
    const char* firstKey;
    const char* secondKey;
    const char* firstWords;
    const char* secondWords;
    int64_t first = 0, second = 0, unchecked = 0;
    // Failed frames by frame number (the 0-based video frame index), with
    // their record index in export clips (-1 in AVI clips, which have none).
    using FAILURE = CLIP_FRAME_CHECKS::FAILURE;
    std::vector<FAILURE> failures;
    WALK_END end;
};

// Fills json when it is not null, else prints the text.
int ReportVerify(const std::string& path, Json* json, const VERIFY_RESULT& r);

// While record is set, ReportVerify also fills *record with the JSON
// object (verify --manifest's line), whether or not it prints text. One
// thread: the clip set's.
void SetVerifyRecord(Json* record);

// "frame 9 (record 12)", or "frame 9" without a record index.
std::string FailedFrameText(const VERIFY_RESULT::FAILURE& f);
