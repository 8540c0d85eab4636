// The picture size a JPEG frame header (SOF) announces, read before the
// frame goes to the decoder so that oversized pictures cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Walks the marker segments from SOI to the first SOF and gives its width
// and height. False when the data is no such sequence of segments (the
// decoder then judges it) or a scan starts before any SOF.
bool ReadJpegFrameSize(const uint8_t* data, size_t length, int* width, int* height);
