// Colour-gathering stage of the JPEG encoder: one 16x16 macroblock of a
// planar 4:2:0 picture into six 8x8 blocks of 16-bit samples (Y0 Y1 Y2 Y3 Cb
// Cr), repeating the last column and row where the picture ends.
#pragma once

#include <cstdint>

struct JPEG_SOURCE;

// Any macroblock, edges included.
void JpegGatherScalar(const JPEG_SOURCE& src, int mbx, int mby, int16_t blocks[6][64]);
