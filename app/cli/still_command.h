// What quorvex-cli's print and snapshot commands share: their options, and
// the paused picture they start from (one decoded picture of a clip with the
// information panel's texts), as the window would hand it to the dialogs.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "app/case/frame_pick.h"
#include "app/cli/recording_times.h"
#include "app/still/still_input.h"
#include "app/still/text_lookup.h"

struct STILL_COMMAND_OPTIONS {
    std::string clip;
    long long frame = -1;     // frame number (0-based video frame)
    std::string out;          // print: the PDF file; snapshot: the folder
    std::string lang;         // language name or INI path; "" for english if present
    TIME_OPTIONS time;        // --date-order of the time text; --utc: times in UTC
    bool overwrite = false;   // snapshot: replace an existing file
};

// Adds "CLIP --frame N --out X [--lang NAME] [--date-order dmy|mdy] [--utc]"
// and, when allowOverwrite, "[--overwrite]". outHelp and outName describe --out.
void AddStillOptions(CLI::App* command, STILL_COMMAND_OPTIONS& o, bool allowOverwrite, const char* outName,
                     const char* outHelp);

// The held picture and texts of the chosen frame; prints the reason and
// gives the exit code (2 bad clip or language, 1 no such frame or no picture
// there) when it
// cannot be had, else 0.
int LoadStillInput(const char* command, const STILL_COMMAND_OPTIONS& o, PICKED_FRAME& frame, STILL_INPUT& input,
                   TextLookup& lookup);
