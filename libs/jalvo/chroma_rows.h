// 4:2:2 to 4:2:0 in place: each chroma row i becomes the rounded average of
// rows 2i and 2i+1. Used by jalvo on the decoder's own picture.
#pragma once

#include <cstdint>

// plane: chroma plane of `height` rows (the luma height), `width` bytes
// used per row, rows `stride` bytes apart. Rows 0 .. height/2 - 1 are
// rewritten; the rest is left as it was.
void AverageChromaRows(uint8_t* plane, int stride, int width, int height);
