// Decodes a clip (export or AVI) as playback does up to one picture, by its
// 0-based index among the decoded pictures (the numbering of framemd5), and
// refreshes the information panel from every frame up to it as playback
// does, so that the panel then shows what it shows while paused there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/info/clip_info_panel.h"
#include "common/picture.h"

struct PICKED_FRAME {
    std::vector<uint8_t> picture;  // top row first
    int width = 0;
    int height = 0;
    PictureFormat format = PictureFormat::Yuy2;
    int ipCamera = 0;
};

enum class PickResult {
    Found,
    TooFew,   // the clip has no picture of that index (error says how many it has)
    BadClip,  // not readable as a clip (error says why)
};

PickResult PickFrame(const std::string& clip, long long index, PictureFormat format, CClipInfoPanel& panel,
                     PICKED_FRAME& out, std::string& error);
