// WALK_END messages.
#include "app/cli/walk_end.h"

#include "app/cli/progress_line.h"

std::string WalkWarningText(const WALK_END& end)
{
    if (!end.complete || end.tailCut == 0)
        return "";
    return "the file ends inside a frame header (" + std::to_string(end.tailCut) + " bytes)";
}

std::string WalkErrorText(const WALK_END& end, bool strictTail)
{
    if (!end.opened)
        return "invalid clip: " + end.error;
    if (!end.complete)
        return end.error;
    return strictTail ? WalkWarningText(end) : "";
}

int FinishWalk(const std::string& path, const WALK_END& end, bool strictTail)
{
    const std::string error = WalkErrorText(end, strictTail);
    if (!error.empty()) {
        CliMessage(path, error);
        return 2;
    }
    const std::string warning = WalkWarningText(end);
    if (!warning.empty())
        CliMessage(path, "warning: " + warning + "; everything before it was read");
    return 0;
}
