// Audio payload encoders for test clips: G.726 (libavcodec, packed low
// nibble first or MSB first) and IMA ADPCM in small WAVE-style blocks.
#pragma once

#include <cstdint>
#include <vector>

// G.726 at bitRate (16000, 24000, 32000 or 40000) over 8 kHz samples.
// lowNibbleFirst selects libavcodec's "g726le" packing, else "g726".
// Returns false when the encoder is not available.
bool EncodeG726(const int16_t* samples, int count, int bitRate, bool lowNibbleFirst,
                std::vector<uint8_t>& out);

// Mono IMA ADPCM blocks of blockSize bytes (4-byte header, then codes low
// nibble first), 1 + 2 * (blockSize - 4) samples per block; count is
// rounded down to whole blocks. The encoder state runs on between calls
// through predictor/index.
struct ImaEncoderState {
    int predictor = 0;
    int index = 0;
};
void EncodeImaBlocks(const int16_t* samples, int count, int blockSize, ImaEncoderState& state,
                     std::vector<uint8_t>& out);
