// WALK_END messages.
#include "app/walk/walk_end.h"

std::string WalkWarningText(const WALK_END& end)
{
    // Incomplete walks report through their error instead of this warning.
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
    // When read to the end, a cut tail is an error only when strict.
    return strictTail ? WalkWarningText(end) : "";
}
