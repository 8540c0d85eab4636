// The activity scan of one clip on the group-of-pictures pool: the decode
// and the luma reduction run on the pool's threads, the activity model in
// frame order on the calling thread, so the scores do not depend on how
// the clip was split. Cached per clip, region and parameters.
#pragma once

#include <string>

#include "app/activity/activity_cache.h"
#include "app/activity/activity_model.h"
#include "app/walk/walk_end.h"

struct ACTIVITY_SCAN_RUN {
    ACTIVITY_SCAN scan;
    WALK_END end;
    bool fromCache = false;
    std::string counts;      // the walk's counts line ("" from the cache)
    std::string cacheError;  // why the scan could not be cached ("" when it was, or was not to be)
};

// Scans the clip, or takes its scan from the cache when useCache and the
// clip is the same file. A scan is cached only when the clip was read to
// its end without a cut tail.
void ScanClipActivity(const std::string& path, const ACTIVITY_PARAMS& params, int threads, bool useCache,
                      ACTIVITY_SCAN_RUN* run);
