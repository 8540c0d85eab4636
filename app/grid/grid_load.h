// The cameras of an evidence set as the grid needs them: each clip's frame
// times, read from its record index (export clips) or spread over its span
// (AVI clips). Reads the clips' headers only; any thread.
#pragma once

#include <string>
#include <vector>

#include "app/grid/grid_timeline.h"
#include "app/set/set_clip.h"

// The frame times of one clip; false with error set when it has none.
bool LoadGridClip(const SET_CLIP& clip, GRID_CLIP* out, std::string* error);

// One camera per lane of the clips (sorted as the set sorts them); clips
// without recording times or frames are left out.
std::vector<GRID_CAMERA> LoadGridCameras(const std::vector<SET_CLIP>& clips);
