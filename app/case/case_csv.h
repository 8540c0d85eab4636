// The bookmarks of a case as CSV for spreadsheets (RFC 4180, UTF-8).
#pragma once

#include <string>

#include "app/case/case_file.h"

// One field quoted when it holds a comma, a quote, CR or LF; quotes doubled.
std::string CsvField(const std::string& text);

// A header line, then a line per bookmark in the case's order; lines end
// in CRLF.
std::string BookmarksCsv(const CASE_FILE& c);
