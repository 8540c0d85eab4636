// The activity scan of one clip on one thread, for the window: every video
// frame decoded in file order (export or AVI) and fed to the model. Gives
// the same scores as the headless tool's scan on the group pool. Cached
// like it.
#pragma once

#include <atomic>
#include <string>

#include "app/activity/activity_cache.h"
#include "app/activity/activity_model.h"

// Scans the clip (or takes its cached scan while it is the same file).
// cancel, when not null, is read between frames; a cancelled scan returns
// false with error "cancelled" and is not cached. False (and error set)
// when the clip cannot be read to its end.
bool ScanActivityInOrder(const std::string& path, const ACTIVITY_PARAMS& params, const std::atomic<bool>* cancel,
                         ACTIVITY_SCAN* scan, std::string* error);
