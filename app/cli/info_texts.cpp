// The information panel's texts for the headless commands.
#include "app/cli/info_texts.h"

#include <cstdio>
#include <ctime>

std::string InfoCameraText(int ipCamera, uint32_t camera)
{
    char buf[32];
    if (ipCamera >= 1 && ipCamera <= 8)
        std::snprintf(buf, sizeof buf, " IP %d", ipCamera);
    else
        std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(camera) + 1);
    return buf;
}

std::string InfoTimeText(uint32_t seconds, bool monthFirst)
{
    // The recording time is a signed 32-bit count of seconds.
    const time_t t = static_cast<time_t>(static_cast<int32_t>(seconds));
    struct tm tm {};
    if (!localtime_r(&t, &tm))
        tm = {};
    const int first = monthFirst ? tm.tm_mon + 1 : tm.tm_mday;
    const int second = monthFirst ? tm.tm_mday : tm.tm_mon + 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %02d/%02d/%04d %02d:%02d:%02d", first, second, tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

std::string InfoModeText(const TextLookup& lookup, uint32_t mode)
{
    static const char* const kKeys[] = {"NORMAL", "SENSOR", "MOTION", "WATCH", "SEN_MO", "NOR_EVE", "OUTMODE", "ATMPOS"};
    const char* key = mode >= 1 && mode <= 8 ? kKeys[mode - 1] : "UNKNOWN";
    return " " + LookupText(lookup, "MODE", key);
}
