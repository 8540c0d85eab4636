// How the walk of a clip ended, the same for export and AVI clips, and its
// texts.
#pragma once

#include <cstddef>
#include <string>

struct WALK_END {
    bool opened = false;    // the file header was accepted
    bool complete = false;  // read to its end (perhaps ending inside a frame header)
    size_t tailCut = 0;     // bytes of a frame header the file ends inside
    std::string error;      // why it was not read to its end
};

// What went wrong, for a JSON "error" value ("" when nothing did). A cut
// tail counts only when strict.
std::string WalkErrorText(const WALK_END& end, bool strictTail);
// The warning about a cut tail ("" when there is none).
std::string WalkWarningText(const WALK_END& end);
