// Recording times in quorvex-cli's output.
#include "app/cli/recording_times.h"

#include <cstdio>
#include <cstring>

bool TakeTimeOption(int argc, char** argv, int* i, TIME_OPTIONS* options, bool* bad)
{
    const char* a = argv[*i];
    if (std::strcmp(a, "--utc") == 0) {
        options->utc = true;
        return true;
    }
    if (std::strcmp(a, "--date-order") != 0)
        return false;
    const char* v = *i + 1 < argc ? argv[++*i] : "";
    if (std::strcmp(v, "dmy") == 0)
        options->dateOrder = DATE_ORDER_DMY;
    else if (std::strcmp(v, "mdy") == 0)
        options->dateOrder = DATE_ORDER_MDY;
    else
        *bad = true;
    return true;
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

void PrintRecorded(bool haveTimes, uint32_t first, uint32_t last, const TIME_OPTIONS& options)
{
    if (!haveTimes) {
        std::printf("recorded        none\n");
        return;
    }
    std::printf("recorded        %s .. %s\n", RecordingTimeText(first, options).c_str(),
                RecordingTimeText(last, options).c_str());
}

void AddRecordedFields(JsonWriter& json, bool haveTimes, uint32_t first, uint32_t last)
{
    json.Field("first_time", int64_t(haveTimes ? first : 0)).Field("last_time", int64_t(haveTimes ? last : 0));
    for (const auto& [key, t] : {std::pair{"first_time_utc", first}, std::pair{"last_time_utc", last}}) {
        json.Key(key);
        if (haveTimes)
            json.String(IsoUtcTime(t));
        else
            json.Null();
    }
}
