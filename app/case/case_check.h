// The rules every case obeys, whether read or about to be written.
#pragma once

#include <string>

#include "app/case/case_file.h"

// True when s is 64 lowercase hex digits.
bool IsSha256Hex(const std::string& s);
// True when s is "YYYY-MM-DDTHH:MM:SSZ" with fields in range.
bool IsUtcStamp(const std::string& s);

// Checks bounds, formats, unique bookmark ids and that each bookmark names
// one of the clips. False and error ("bookmarks[2].frame: ...") otherwise.
bool ValidateCase(const CASE_FILE& c, std::string* error);
