// Standard JPEG tables the RTP/JPEG rebuild needs: the zigzag order, the
// Annex K quantisation tables scaled by the RTP quality factor, and the
// Annex K Huffman tables as one ready DHT segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/jpegstd/annex_k.h"

// The DHT segment FF C4 01 A2 ... with the four Annex K tables.
inline constexpr size_t kStandardDhtSize = 420;
const uint8_t* StandardDht();

// The scale factor of quality q: q & 0x7F clamped to 1..99, then 5000 / q
// below 50 and 200 - 2q otherwise.
int RtpQuantFactor(int q);

// Luminance and chrominance tables for quality q (below 128), in zigzag
// order, each entry (factor * base + 50) / 100 clamped to 1..255.
void MakeRtpQuantTables(int q, uint8_t luma[64], uint8_t chroma[64]);
