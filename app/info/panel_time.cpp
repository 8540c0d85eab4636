// Recording times: local and UTC calendar fields and their texts.
#include "app/info/panel_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

const char* const kNoTime = " 00/00/0000 00:00:00";

bool FitsTimeT(int64_t utc)
{
    return utc >= std::numeric_limits<time_t>::min() && utc <= std::numeric_limits<time_t>::max();
}

bool YearFits(const struct tm& t)
{
    return t.tm_year >= -1900 && t.tm_year <= 9999 - 1900;
}

// tzset reads the zone file again on every call when TZ is unset (a stat
// per frame shown): called when TZ changes, else once a second at most.
void FollowZone()
{
    static std::mutex lock;
    static bool called = false;
    static bool hadTz = false;
    static std::string lastTz;
    static std::chrono::steady_clock::time_point lastCall;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lk(lock);
    const char* tz = std::getenv("TZ");
    const bool changed = (tz != nullptr) != hadTz || (tz && lastTz != tz);
    if (called && !changed && now - lastCall < std::chrono::seconds(1))
        return;
    tzset();
    called = true;
    hadTz = tz != nullptr;
    lastTz = tz ? tz : "";
    lastCall = now;
}

}  // namespace

bool LocalTimeOf(int64_t utc, struct tm* out)
{
    if (!FitsTimeT(utc))
        return false;
    // localtime_r need not look at TZ again; this makes a changed TZ count.
    FollowZone();
    const time_t t = static_cast<time_t>(utc);
    return localtime_r(&t, out) != nullptr;
}

bool UtcTimeOf(int64_t utc, struct tm* out)
{
    if (!FitsTimeT(utc))
        return false;
    const time_t t = static_cast<time_t>(utc);
    return gmtime_r(&t, out) != nullptr;
}

std::string FormatPanelTime(const struct tm& t, int dateOrder)
{
    if (!YearFits(t))
        return kNoTime;
    const int day = t.tm_mday, month = t.tm_mon + 1;
    const bool dayFirst = dateOrder == DATE_ORDER_DMY;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %02d/%02d/%04d %02d:%02d:%02d", dayFirst ? day : month,
                  dayFirst ? month : day, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string FormatRecordingTime(int64_t utc, int dateOrder)
{
    struct tm t {};
    return LocalTimeOf(utc, &t) ? FormatPanelTime(t, dateOrder) : kNoTime;
}

std::string IsoUtcTime(int64_t utc)
{
    struct tm t {};
    if (!UtcTimeOf(utc, &t) || !YearFits(t))
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string RecordingTimeText(uint32_t utc, const TIME_OPTIONS& options)
{
    struct tm t {};
    const bool ok = options.utc ? UtcTimeOf(utc, &t) : LocalTimeOf(utc, &t);
    if (!ok)
        return "?";
    char zone[16] = "UTC";
    if (!options.utc && std::strftime(zone, sizeof zone, "%Z", &t) == 0)
        zone[0] = 0;
    // FormatPanelTime leads with the panel's blank.
    std::string text = FormatPanelTime(t, options.dateOrder).substr(1);
    if (zone[0])
        text += std::string(" ") + zone;
    return text;
}
