// How quorvex-cli shows recording times: the --utc and --date-order options,
// the "recorded" line of info and its JSON fields.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "app/cli/json_out.h"
#include "app/info/panel_time.h"

// Adds --date-order, and --utc when utc is set, to a command.
void AddTimeOptions(CLI::App* command, TIME_OPTIONS& options, bool utc);

// A recording time given on the command line: whole seconds since 1970
// UTC, or the panel's "dd/mm/yyyy hh:mm[:ss]" in local time (in UTC with
// --utc; month first with mdy). False for anything else.
bool ParseTimeArgument(const std::string& text, const TIME_OPTIONS& options, int64_t* utc);

// The "recorded" line of info: first .. last, or "none" without times.
void PrintRecorded(bool haveTimes, uint32_t first, uint32_t last, const TIME_OPTIONS& options);

// first_time and last_time in seconds and their ISO 8601 UTC forms
// first_time_utc and last_time_utc (all null without times).
void AddRecordedFields(Json& json, bool haveTimes, uint32_t first, uint32_t last);
