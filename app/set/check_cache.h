// Integrity results kept per clip under the user's cache folder
// (CacheFolder("sets")), keyed on the clip's absolute path and checked
// against its identity (size, time, inode, edge hash): a set opened again
// shows its results at once, and a clip that changed is checked again.
// Nothing is written beside the clips.
#pragma once

#include <string>

#include "app/cache/file_identity.h"
#include "app/set/set_clip.h"

struct CACHED_CHECK {
    FILE_IDENTITY identity;  // of the clip when it was checked
    CLIP_CHECK check;
};

// The cached result of the clip at path; false when there is none (or it
// cannot be read).
bool LoadCachedCheck(const std::string& path, CACHED_CHECK* out);
// Stores a finished check; false with error set when it cannot.
bool StoreCachedCheck(const std::string& path, const CACHED_CHECK& entry, std::string* error);

// Size, time and inode agree: the result may be shown before the edge hash
// confirms it.
bool SameStat(const FILE_IDENTITY& a, const FILE_IDENTITY& b);
// The same for a file's status now; false when it cannot be read.
bool StatMatches(const std::string& path, const FILE_IDENTITY& cached);
