// Several clips in one run: the CLIP arguments (files and folders) of info,
// verify and framemd5, walked one after the other. Text goes out per clip
// with a summary line at the end, --json as one array; a damaged or
// unreadable clip never stops the run, and the exit code is the worst of
// the clips'.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/cli/json_out.h"

struct CLIP_SET {
    std::vector<std::string> arguments;  // files and folders
    bool recursive = false;              // folders: their subfolders too
    bool json = false;
    // A place for the number of clips worked on at once (one today).
};

// The clips the arguments name: each file as given, each folder's .exp and
// .avi files (any case) in name order. A folder with none is reported in
// missing.
std::vector<std::string> ExpandClipArguments(const CLIP_SET& set, std::vector<std::string>* missing);

// Words of the summary line for the exit codes 0, 1 and 2 of one clip.
struct CLIP_SET_WORDS {
    const char* ok;
    const char* failed;
    const char* unreadable;
};

// Works on one clip: prints its text, or fills json when it is not null.
// Returns the clip's exit code (0, 1 or 2).
using ClipFn = std::function<int(const std::string& path, Json* json)>;

// Runs fn on every clip of the set. With --json, one object for a single
// CLIP file, else one array. Returns the worst exit code.
int RunClipSet(const CLIP_SET& set, const CLIP_SET_WORDS& words, const ClipFn& fn);

// A command over a clip set: its name and texts, and the work per clip.
struct CLIP_SET_COMMAND {
    const char* name;
    const char* description;
    const char* jsonHelp;
    const char* exitCodes;  // --help's exit code lines
    CLIP_SET_WORDS words;
};

// Adds the subcommand with CLIP..., --recursive and --json; fn runs on each
// clip once the command line has parsed. Returns it for further options.
CLI::App* AddClipSetCommand(CLI::App& app, const CLIP_SET_COMMAND& command, ClipFn fn);
