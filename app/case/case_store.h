// Case files on disk: read bounded, written whole or not at all, and an
// audit log that only grows.
#pragma once

#include <string>

#include "app/case/case_file.h"

// Reads and checks the case file at path. False and a clear error (naming
// the file) when it cannot be read, is no case file or is from a newer
// version; an older version is upgraded in memory.
bool LoadCaseFile(const std::string& path, CASE_FILE* out, std::string* error);

// Writes c over path atomically (write, fsync, rename). When path holds a
// case already, its audit log must be a prefix of c's: a save that drops
// or changes an earlier entry is refused, and so is overwriting a file
// that cannot be read as a case.
bool SaveCaseFile(const std::string& path, const CASE_FILE& c, std::string* error);

// The audit entry for an action now: UTC time and the login name filled in.
CASE_AUDIT_ENTRY MakeAuditEntry(const std::string& action, const std::string& programVersion);

// Lowercase hex SHA-256 of a whole file; false (and error set) when it
// cannot be read.
bool FileSha256(const std::string& path, std::string* hex, std::string* error);
