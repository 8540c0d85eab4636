// The activity scans kept in the user's cache folder ("activity"), one file
// per clip, region and model parameters, keyed on the clip's identity: a
// clip that changed since its scan does not match it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/activity/activity_model.h"
#include "app/cache/file_identity.h"

// One clip's scan: per frame (the frame number is the index) its score and
// recording time.
struct ACTIVITY_SCAN {
    std::vector<uint16_t> scores;  // kNoActivityScore: no picture
    std::vector<uint32_t> times;   // seconds since 1970 UTC (0: not known)
    int width = 0, height = 0;     // the picture size (0: no picture)
    int fps = 25;                  // frames a second of the clip's standard
    bool avi = false;              // an AVI clip (else an export clip)
};

// The cache file of a clip (its absolute path) and parameters; "" (and
// error set) when the cache folder cannot be made.
std::string ActivityCachePath(const std::string& clip, const ACTIVITY_PARAMS& params, std::string* error);

// The cached scan when the cache file's identity is the same file as
// `identity`; false when there is none, it is for another file or it cannot
// be read whole.
bool LoadActivityScan(const std::string& clip, const FILE_IDENTITY& identity, const ACTIVITY_PARAMS& params,
                      ACTIVITY_SCAN* scan);

// Writes the scan, made from the clip as `identity` found it, whole or not
// at all. False (and error set) on failure.
bool SaveActivityScan(const std::string& clip, const FILE_IDENTITY& identity, const ACTIVITY_PARAMS& params,
                      const ACTIVITY_SCAN& scan, std::string* error);
