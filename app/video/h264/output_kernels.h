// The conversion and de-interlace kernels the H.264 output uses, behind one
// small seam so the shared kernels of app/video/kernels can take over.
#pragma once

#include <cstdint>

void H264ConvertToYuy2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                       const uint8_t* v, int strideY, int strideUV, int width, int height);
void H264ConvertToBgr24(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                        const uint8_t* v, int strideY, int strideUV, int width, int height);
void H264MedianDeinterlace(uint8_t* plane, int stride, int width, int height);
