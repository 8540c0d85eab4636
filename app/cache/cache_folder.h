// Where the program keeps its caches: never beside the evidence.
#pragma once

#include <string>

// $QUORVEX_CACHE_DIR, else $XDG_CACHE_HOME/quorvex, else ~/.cache/quorvex,
// with sub appended; created with its parents. "" (and error set) when it
// cannot be created.
std::string CacheFolder(const std::string& sub, std::string* error);
