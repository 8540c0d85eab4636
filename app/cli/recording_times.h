// How quorvex-cli shows recording times: the --utc and --date-order options,
// the "recorded" line of info and its JSON fields.
#pragma once

#include <cstdint>
#include <string>

#include "app/cli/json_writer.h"
#include "app/info/panel_time.h"

struct TIME_OPTIONS {
    bool utc = false;
    int dateOrder = DATE_ORDER_DMY;
};

// Takes argv[*i] (and its value) when it is --utc or --date-order; *i then
// points at the last argument used. Returns false when argv[*i] is not one of
// them; *bad is set for a missing or unknown date order.
bool TakeTimeOption(int argc, char** argv, int* i, TIME_OPTIONS* options, bool* bad);

// "dd/mm/yyyy hh:mm:ss ZONE" (month first for mdy): the local time and its
// zone's abbreviation, or the time in UTC with --utc.
std::string RecordingTimeText(uint32_t utc, const TIME_OPTIONS& options);

// The "recorded" line of info: first .. last, or "none" without times.
void PrintRecorded(bool haveTimes, uint32_t first, uint32_t last, const TIME_OPTIONS& options);

// first_time and last_time in seconds (0 without times) and their ISO 8601
// UTC forms first_time_utc and last_time_utc (null without times).
void AddRecordedFields(JsonWriter& json, bool haveTimes, uint32_t first, uint32_t last);
