// Recording times (seconds since 1970 UTC) as the info table shows them:
// local time, "yyyy-mm-dd hh:mm:ss".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

inline std::string RecordingTimeText(uint32_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    char buf[32];
    if (!localtime_r(&t, &tm) || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        return std::to_string(seconds);
    return buf;
}

// "first .. last (local time)", or "unknown" without times.
inline std::string RecordingSpanText(bool known, uint32_t first, uint32_t last)
{
    if (!known)
        return "unknown";
    return RecordingTimeText(first) + " .. " + RecordingTimeText(last) + " (local time)";
}
