// What the snapshot dialog and printing take from the main window: the held
// picture and the information panel's texts.
#pragma once

#include <cstdint>
#include <string>

#include "common/picture.h"

struct STILL_INPUT {
    const uint8_t* held = nullptr;  // top row first
    int width = 0;
    int height = 0;
    PictureFormat format = PictureFormat::Yuy2;  // Yuy2, or Bgr24 on the drawing fallback
    int ipCamera = 0;                            // 1..8 for an IP camera clip
    std::string timeText;                        // " dd/mm/yyyy hh:mm:ss" in the chosen date order
    std::string cameraText;                      // " IP n" or " n"
    std::string modeText;                        // " <mode>"
    int64_t frame = -1;                          // the frame number, -1 when not known
    std::string comment;                         // the snapshot's JPEG comment, "" for none
};
