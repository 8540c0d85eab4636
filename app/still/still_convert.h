// Conversions of the held picture for the snapshot and printing paths:
// packed YUY2 to 24-bit BGR, row-order flip, field line doubling, and 24-bit
// BGR to planar 4:2:0 for the JPEG encoder. Stateless; the caller owns the
// buffers, each at least PICTURE_BUFFER_SIZE bytes.
#pragma once

#include <cstdint>

// YUY2 (2w bytes a row, top first) to BGR24 with the bottom row first.
// Does nothing unless 0 < w, 0 < h and 3 w h <= PICTURE_BUFFER_SIZE.
void Yuy2ToBgr24(const uint8_t* src, uint8_t* dst, int w, int h);
void Yuy2ToBgr24Scalar(const uint8_t* src, uint8_t* dst, int w, int h);

// Reverses the row order of a BGR24 picture in place.
void FlipVertical(int w, int h, uint8_t* picture);

// Writes every row of a BGR24 picture twice (through scratch) and returns
// the new height 2h; returns 0 and leaves the picture alone when 2h rows
// would not fit a picture buffer.
int DoubleFieldLines(uint8_t* picture, uint8_t* scratch, int w, int h);

// Top-row-first BGR24 to planar 4:2:0 (Y w*h, then U and V of (w/2)*(h/2)).
// A last odd row or column is left out.
void Bgr24ToPlanar420(const uint8_t* src, uint8_t* dst, int w, int h);
void Bgr24ToPlanar420Scalar(const uint8_t* src, uint8_t* dst, int w, int h);

// True when the picture fits one picture buffer as BGR24.
bool StillPictureFits(int w, int h);
