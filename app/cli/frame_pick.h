// Decodes a clip (export or AVI) as playback does up to one picture, by its
// 0-based index among the decoded pictures (the numbering of framemd5), and
// keeps it with the frame facts the information panel last showed: those of
// its own header, or for AVI the last frame that carried an information
// block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/picture.h"

struct PICKED_FRAME {
    std::vector<uint8_t> picture;  // top row first
    int width = 0;
    int height = 0;
    PictureFormat format = PictureFormat::Yuy2;
    bool hasInfo = false;  // false: no frame so far told its time, camera and mode
    uint32_t time = 0;     // seconds since 1970 UTC
    uint32_t camera = 0;   // from 0
    uint32_t mode = 0;
    int ipCamera = 0;
};

enum class PickResult {
    Found,
    TooFew,   // the clip has no picture of that index (error says how many it has)
    BadClip,  // not readable as a clip (error says why)
};

PickResult PickFrame(const std::string& clip, long long index, PictureFormat format, PICKED_FRAME& out,
                     std::string& error);
