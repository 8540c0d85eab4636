// Letterboxing of wide pictures to 4:3 in place: the picture moves down to
// the middle of a black picture of height h * 4 / 3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/picture.h"

// Returns the new height, or h unchanged when the result would not fit
// capacity bytes. Only Yuy2 and Bgr24 pictures are letterboxed.
int LetterboxToFourThree(uint8_t* picture, size_t capacity, PictureFormat format, int w, int h);
