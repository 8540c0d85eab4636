// Recording times in quorvex-cli's output.
#include "app/cli/recording_times.h"

#include <cstdio>
#include <map>

#include "app/info/time_entry.h"

void AddTimeOptions(CLI::App* command, TIME_OPTIONS& options, bool utc)
{
    if (utc)
        command->add_flag("--utc", options.utc, "show recording times in UTC instead of local time");
    command->add_option("--date-order", options.dateOrder, "dates day first (dmy, the default) or month first (mdy)")
        ->transform(CLI::Transformer(std::map<std::string, int>{{"dmy", DATE_ORDER_DMY}, {"mdy", DATE_ORDER_MDY}})
                        .description("{dmy,mdy}"))
        ->option_text("dmy|mdy");
}

bool ParseTimeArgument(const std::string& text, const TIME_OPTIONS& options, int64_t* utc)
{
    if (!text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos) {
        *utc = std::stoll(text);
        return true;
    }
    return ParsePanelTime(text, options.dateOrder, utc, options.utc);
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

void AddRecordedFields(Json& json, bool haveTimes, uint32_t first, uint32_t last)
{
    json["first_time"] = haveTimes ? Json(first) : Json(nullptr);
    json["last_time"] = haveTimes ? Json(last) : Json(nullptr);
    json["first_time_utc"] = haveTimes ? Json(IsoUtcTime(first)) : Json(nullptr);
    json["last_time_utc"] = haveTimes ? Json(IsoUtcTime(last)) : Json(nullptr);
}
