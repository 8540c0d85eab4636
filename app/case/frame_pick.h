// Decodes a clip (export or AVI) as playback does up to one frame, by its
// frame number (the 0-based video frame, every video frame counting, as
// framemd5 numbers them), and refreshes the information panel from every
// picture up to it as playback does, so that the panel then shows what it
// shows while paused there.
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
    TooFew,     // the clip has no frame of that number (error says how many it has)
    NoPicture,  // the frame is there but gives no picture (error says why)
    BadClip,    // not readable as a clip (error says why)
};

PickResult PickFrame(const std::string& clip, long long frame, PictureFormat format, CClipInfoPanel& panel,
                     PICKED_FRAME& out, std::string& error);
