// 4:2:2 to 4:2:0: each output chroma row i is the rounded average of source
// rows 2i and 2i+1. Used by jalvo on the pictures of libavcodec's decoder.
#pragma once

#include <cstdint>

// src: chroma plane of `height` rows (the luma height) `srcStride` apart;
// dst receives height/2 rows of `width` bytes, `dstStride` apart. dst may
// equal src (rows are read before they are overwritten).
void AverageChromaRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height);
