// Recording times as the information panel and the headless tool show them:
// seconds since 1970 UTC turned into calendar fields of the local zone (or
// UTC) and the panel's 20-character text " dd/mm/yyyy hh:mm:ss".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Date orders of the panel's time text (the date-order combo's index).
enum : int {
    DATE_ORDER_DMY = 0,
    DATE_ORDER_MDY = 1,
};

// Calendar fields of utc in the local zone, with that zone's daylight-saving
// rule for the date (a change of the TZ variable counts at once; the zone
// file behind an unset TZ is looked at again once a second at most).
// False when the time cannot be represented.
bool LocalTimeOf(int64_t utc, struct tm* out);
// Calendar fields of utc in UTC.
bool UtcTimeOf(int64_t utc, struct tm* out);

// " dd/mm/yyyy hh:mm:ss" (" mm/dd/yyyy ..." for DATE_ORDER_MDY; any other
// order than DATE_ORDER_DMY counts as month first). Always 20 characters: a
// year outside 0..9999 gives zeros throughout.
std::string FormatPanelTime(const struct tm& fields, int dateOrder);

// The panel's time text of a recording time: local time, then FormatPanelTime.
std::string FormatRecordingTime(int64_t utc, int dateOrder);

// "yyyy-mm-ddThh:mm:ssZ"; empty when the time cannot be represented.
std::string IsoUtcTime(int64_t utc);

// How a recording time is written out: local time (or UTC) and date order.
struct TIME_OPTIONS {
    bool utc = false;
    int dateOrder = DATE_ORDER_DMY;
};

// "dd/mm/yyyy hh:mm:ss ZONE" (month first for mdy): the local time and its
// zone's abbreviation, or the time in UTC.
std::string RecordingTimeText(uint32_t utc, const TIME_OPTIONS& options);
