// RunClipSet.
#include "app/cli/clip_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/cli/cli_command.h"
#include "app/cli/progress_line.h"
#include "app/set/clip_listing.h"

namespace fs = std::filesystem;

namespace {

// "[#####.....]  3/40 " for the clip about to be worked on.
std::string Bar(size_t done, size_t total)
{
    constexpr size_t kWidth = 20;
    const size_t filled = total ? done * kWidth / total : 0;
    char count[48];
    std::snprintf(count, sizeof count, "] %zu/%zu ", done + 1, total);
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + count;
}

void AddClipSetOptions(CLI::App* command, CLIP_SET& set, const char* jsonHelp)
{
    command->add_option("CLIP", set.arguments, "clip files, and folders of .exp and .avi clips")
        ->required()
        ->type_name("");
    command->add_flag("-r,--recursive", set.recursive, "take the clips in the subfolders of a folder too");
    command->add_flag("--json", set.json, jsonHelp);
}

}  // namespace


std::vector<std::string> ExpandClipArguments(const CLIP_SET& set, std::vector<std::string>* missing)
{
    return ListClipFiles(set.arguments, set.recursive, missing);
}

int RunClipSet(const CLIP_SET& set, const CLIP_SET_WORDS& words, const ClipFn& fn)
{
    std::vector<std::string> empty;
    const std::vector<std::string> clips = ExpandClipArguments(set, &empty);
    int worst = 0;
    for (const std::string& folder : empty) {
        CliMessage(folder, "no .exp or .avi clips in this folder");
        worst = 2;
    }
    std::error_code ec;
    const bool single = set.arguments.size() == 1 && clips.size() == 1 && !fs::is_directory(set.arguments[0], ec);
    const bool several = !single;

    CProgressLine& progress = CProgressLine::Get();
    Json array = Json::array();
    size_t counts[3] = {0, 0, 0};
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips.size() > 1)
            progress.SetPrefix(Bar(i, clips.size()));
        if (several && !set.json) {
            std::printf(i ? "\n# %s\n" : "# %s\n", clips[i].c_str());
        }
        Json j;
        const int code = std::clamp(fn(clips[i], set.json ? &j : nullptr), 0, 2);
        ++counts[code];
        worst = std::max(worst, code);
        if (set.json) {
            if (single)
                PrintJson(j);
            else
                array.push_back(std::move(j));
        }
        std::fflush(stdout);
    }
    progress.SetPrefix("");
    progress.Clear();
    if (set.json && !single)
        PrintJson(array);
    if (several || !empty.empty()) {
        std::string line = std::to_string(clips.size()) + " clips: " + std::to_string(counts[0]) + " " + words.ok;
        if (words.failed)
            line += ", " + std::to_string(counts[1]) + " " + words.failed;
        line += ", " + std::to_string(counts[2]) + " " + words.unreadable;
        CliMessage("", line);
    }
    return worst;
}

CLI::App* AddClipSetCommand(CLI::App& app, const CLIP_SET_COMMAND& command, ClipFn fn)
{
    auto set = std::make_shared<CLIP_SET>();
    CLI::App* cmd = app.add_subcommand(command.name, command.description);
    AddClipSetOptions(cmd, *set, command.jsonHelp);
    SetExitCodes(cmd, command.exitCodes);
    SetCommandRun(cmd, [set, words = command.words, fn = std::move(fn)] { return RunClipSet(*set, words, fn); });
    return cmd;
}
