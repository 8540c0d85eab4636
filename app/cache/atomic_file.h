// Files written whole or not at all: a crash leaves the old file or the
// new one, never a part.
#pragma once

#include <string>

// Writes data to a temporary file beside path, flushes it to the disk and
// renames it over path. False (and error set) on any failure; path is then
// as it was and no temporary file is left.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error);
