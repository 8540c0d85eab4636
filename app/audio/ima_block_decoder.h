// IMA ADPCM in the WAVE block layout (one channel): a 4-byte block header
// (first sample, step index) and two 4-bit codes per byte, low nibble
// first. Blocks are independent; a trailing partial block is ignored.
#pragma once

#include <cstdint>

// The IMA step table (89 entries) and index adjustment by 4-bit code.
extern const int32_t kImaStep[89];
extern const int32_t kImaIndexAdjust[16];

class ImaBlockDecoder {
public:
    // Samples per block of `blockSize` bytes (blockSize >= 4).
    static uint32_t SamplesPerBlock(uint32_t blockSize) { return 1 + 2 * (blockSize - 4); }
    // Returns bytes written: 2 x SamplesPerBlock per whole block.
    static int DecodeBlocks(int16_t* samples, const uint8_t* payload, uint32_t length, uint32_t blockSize);
};
