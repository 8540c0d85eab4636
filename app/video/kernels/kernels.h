// The picture conversion kernels: planar 4:2:0 to Yuy2 and Bgr24, band
// composition, median de-interlacing and the deblocking post-filter.
// Each call goes to the best variant for this CPU, chosen once (see
// VideoKernelNames); every variant gives the scalar reference's bytes.
#pragma once

#include <cstdint>

// Rows of 2*width bytes, dstPitch apart. Width and height are used rounded
// down to even; U and V have width/2 x height/2 samples.
void ConvertToYuy2(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                   const uint8_t* v, int strideY, int strideUV, int width, int height);

// Rows of 3*width bytes (B, G, R per pixel), dstPitch apart. Same size rules.
void ConvertToBgr24(uint8_t* dst, int dstPitch, const uint8_t* y, const uint8_t* u,
                    const uint8_t* v, int strideY, int strideUV, int width, int height);

// Each destination row of width bytes from a low-band and a high-band row of
// width/2 samples (source rows packed at a stride of width/2).
void CombineBands(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                  int dstPitch);

// In place: odd rows 1, 3, .., height-3 become the median of themselves and
// their neighbours, over the first width rounded down to 8 columns.
void MedianDeinterlace(uint8_t* plane, int stride, int width, int height);

// p: first pixel right of (below) the edge; filters 8 rows (columns) across
// it, reading 5 pixels before and 4 after, writing 4 on each side.
void DeblockVerticalEdge(uint8_t* p, int stride, int qp);
void DeblockHorizontalEdge(uint8_t* p, int stride, int qp);

// Packed planes: luma stride width, chroma stride width/2; one quantiser per
// 16 x 16 macroblock, width/16 per row. Only whole macroblocks are filtered
// (callers pass multiples of 16); the picture's outer edges never are.
void DeblockPicture(uint8_t* y, uint8_t* u, uint8_t* v, int width, int height,
                    const uint8_t* quants);

// The variant chosen for each kernel, e.g.
// "ConvertToYuy2=avx2 ConvertToBgr24=avx2 CombineBands=avx2 ...".
// QUORVEX_CPU=none forces the scalar references; =sse2, =ssse3 cap the choice.
const char* VideoKernelNames();
