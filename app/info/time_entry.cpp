// ParsePanelTime.
#include "app/info/time_entry.h"

#include <cstdio>
#include <ctime>

#include "app/info/panel_time.h"

bool ParsePanelTime(const std::string& text, int dateOrder, int64_t* utc, bool inUtc)
{
    int a = 0, b = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    const char* s = text.c_str();
    // n counts only the three numbers; %n stores the characters consumed, trailing blanks
    // included, so for "31/12/2023 " rest points past the blank.
    int n = std::sscanf(s, " %2d/%2d/%4d %n", &a, &b, &year, &used);
    if (n != 3)
        return false;
    const char* rest = s + used;
    if (*rest) {
        int more = 0;
        n = std::sscanf(rest, "%2d:%2d%n", &hour, &minute, &more);
        if (n != 2)
            return false;
        rest += more;
        // The seconds are optional: "12:30" leaves second at 0.
        if (*rest == ':') {
            if (std::sscanf(rest, ":%2d%n", &second, &more) != 1)
                return false;
            rest += more;
        }
        while (*rest == ' ')
            ++rest;
        if (*rest)
            return false;
    }
    const int day = dateOrder == DATE_ORDER_DMY ? a : b;
    const int month = dateOrder == DATE_ORDER_DMY ? b : a;
    // day up to 31 is only a coarse check; a day that does not exist in its month is caught after
    // the conversion.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0)
        return false;
    if (!inUtc)
        tzset();
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime pick daylight saving for that date; for UTC 0 is used with timegm.
    t.tm_isdst = inUtc ? 0 : -1;
    const time_t value = inUtc ? timegm(&t) : mktime(&t);
    // Both move a date that does not exist (31/02) on: refuse it.
    if (value == time_t(-1) || t.tm_mday != day || t.tm_mon != month - 1)
        return false;
    *utc = int64_t(value);
    return true;
}
