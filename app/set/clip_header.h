// Reads what the Clips panel lists of a clip from its headers alone: the
// file header, the first and last video frames' headers and the header walk
// of the record index (export clips), or the RIFF index and the first and
// last frames' information blocks (AVI clips). No frame is checked here.
#pragma once

#include <string>

#include "app/set/set_clip.h"

// Fills clip's header facts (path and file name included). False, with
// error set, when the file is no clip this program reads.
bool ReadClipHeader(const std::string& path, SET_CLIP* clip, std::string* error);

// The camera's name and sort order from the IP camera and frame camera.
void NameCamera(SET_CLIP* clip);
