// A recording time typed by the user, in the panel's form and date order
// ("dd/mm/yyyy hh:mm:ss", or month first), read as local time: the
// "go to time" entry's text to seconds since 1970 UTC.
#pragma once

#include <cstdint>
#include <string>

// Blanks around the text are allowed; the seconds (":ss") and the whole
// time of day may be left out (they count as 0). False for any other text,
// or a date or time that does not exist. inUtc reads the text as UTC.
bool ParsePanelTime(const std::string& text, int dateOrder, int64_t* utc, bool inUtc = false);
