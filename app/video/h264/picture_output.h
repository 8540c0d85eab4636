// Writes a decoded 4:2:0 picture into an output buffer in one of the three
// picture formats; full-height (480, 576 line) luma is median-de-interlaced
// before the packed conversions. Used by CH264Decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/picture.h"

// False when out is too small or the picture cannot be converted (packed
// formats need an even width and height). scratch is grown as needed and
// reused between calls.
bool WritePicture(const PICTURE_PLANES& picture, PictureFormat format, uint8_t* out,
                  size_t outCapacity, std::vector<uint8_t>& scratch);
