// The information panel's texts of a frame as the headless commands show
// them: camera, recording time (local, in either date order) and mode.
#pragma once

#include <cstdint>
#include <string>

#include "app/still/text_lookup.h"

// " IP n" for an IP camera 1..8, else " n" with the camera counted from 1.
std::string InfoCameraText(int ipCamera, uint32_t camera);

// " dd/mm/yyyy hh:mm:ss" of the local time, month first when asked.
std::string InfoTimeText(uint32_t seconds, bool monthFirst);

// " <text>" of the mode's key in section "MODE" ("UNKNOWN" outside 1..8).
std::string InfoModeText(const TextLookup& lookup, uint32_t mode);
