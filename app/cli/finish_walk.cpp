// FinishWalk on the progress line's stderr.
#include "app/cli/finish_walk.h"

#include "app/cli/progress_line.h"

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
