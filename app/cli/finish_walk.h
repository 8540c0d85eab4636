// The one message and exit code every command gives for how its walk ended.
#pragma once

#include <string>

#include "app/walk/walk_end.h"

// Prints the message once on stderr and returns the exit code: 2 when the
// clip could not be read to its end, or its tail is cut and strictTail;
// else 0, with one warning for a cut tail (everything before it was read,
// as the player plays such a clip to its end).
int FinishWalk(const std::string& path, const WALK_END& end, bool strictTail);
