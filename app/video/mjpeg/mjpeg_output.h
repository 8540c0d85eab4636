// Writes a decoded Motion JPEG picture (4:2:0 planes of the bridge) into an
// output buffer in the format chosen by CMjpegDecoder's format number.
#pragma once

#include "common/picture.h"

#include <cstdint>

// formatNumber: 0 Planar420, 1 Yuy2 (pitch 2w), 2 Bgr24 (pitch 3w). False
// for an unknown number. out holds at least w*h*3 bytes.
bool WriteMjpegPicture(uint8_t* out, const PICTURE_PLANES& picture, int formatNumber);
