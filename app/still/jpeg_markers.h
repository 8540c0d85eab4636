// Marker stage of the JPEG encoder: the fixed 603-byte header (SOI, COM,
// DQT, DHT, SOF0, SOS) and the closing EOI.
#pragma once

#include <cstdint>

struct JPEG_QUANT_TABLE;

// Writes exactly JPEG_HEADER_SIZE bytes.
void JpegWriteHeader(uint8_t* out, int width, int height, const JPEG_QUANT_TABLE& lum,
                     const JPEG_QUANT_TABLE& chrom);
void JpegWriteEoi(uint8_t* out);
