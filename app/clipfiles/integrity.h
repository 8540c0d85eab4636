// The frame integrity check of export clips: key frames against their MD5
// digest, delta frames against their CRC-16.
#pragma once

#include <cstdint>

#include "app/clipfiles/frame_header.h"

enum class FrameCheck {
    Unchecked,  // the frame carries no value that is checked
    Pass,
    Fail,
};

// Checks one export video frame over its payload as read (before any
// reordering for decoding). checkValue is already in host order.
FrameCheck CheckExportFrame(const FRAME_HEADER& header, const uint8_t* payload,
                            uint32_t payloadLength, const uint8_t checkBlock[16],
                            uint16_t checkValue, int keyCheckBlockSize, int formatVersion);
