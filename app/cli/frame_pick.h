// Decodes an export clip as playback does up to one picture, by its 0-based
// index among the decoded pictures (the numbering of framemd5), and keeps
// it with its frame's header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/clipfiles/frame_header.h"
#include "common/picture.h"

struct PICKED_FRAME {
    std::vector<uint8_t> picture;  // top row first
    int width = 0;
    int height = 0;
    PictureFormat format = PictureFormat::Yuy2;
    FRAME_HEADER header{};
    int ipCamera = 0;
};

enum class PickResult {
    Found,
    TooFew,   // the clip has no picture of that index (error says how many it has)
    BadClip,  // not readable as a clip (error says why)
};

PickResult PickFrame(const std::string& clip, long long index, PictureFormat format, PICKED_FRAME& out,
                     std::string& error);
