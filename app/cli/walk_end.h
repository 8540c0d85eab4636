// How the walk of a clip ended, the same for export and AVI clips, and the
// one message and exit code every command gives for it.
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

// Prints the message once on stderr and returns the exit code: 2 when the
// clip could not be read to its end, or its tail is cut and strictTail;
// else 0, with one warning for a cut tail (everything before it was read,
// as the player plays such a clip to its end).
int FinishWalk(const std::string& path, const WALK_END& end, bool strictTail);
