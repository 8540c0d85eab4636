// The picture kernels the MPEG-4 decoder uses, behind one small call each,
// so that the decoder does not depend on how the kernels are dispatched.
#pragma once

#include <cstdint>

void Mpeg4ToYuy2(uint8_t* dst, int pitch, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 int strideY, int strideUV, int width, int height);
void Mpeg4ToBgr24(uint8_t* dst, int pitch, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                  int strideY, int strideUV, int width, int height);
void Mpeg4CombineBands(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows, int pitch);
void Mpeg4MedianDeinterlace(uint8_t* plane, int stride, int width, int height);
void Mpeg4DeblockPicture(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, const uint8_t* quants);
