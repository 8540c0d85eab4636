// Audio records of family-2 clips (the recorders of the multi-stream MPEG-4
// form): the 8-bit adaptive PCM, one code byte per sample, stored as
// reversed 32-bit words like the video payloads.
#pragma once

#include <cstdint>
#include <vector>

// Encoder state; it runs on across records like the decoder's.
struct ADPCM8_ENCODER_STATE {
    int32_t predictor = 0;
    int stepIndex = 0;
};

// Appends one code byte per sample, each chosen so that the decoder's output
// comes closest to the sample.
void EncodeAdpcm8(const int16_t* samples, int count, ADPCM8_ENCODER_STATE& state, std::vector<uint8_t>& out);

// A family-2 audio payload: the codes, padded to a multiple of 4 with codes
// that repeat the last sample's level as closely as possible, and word-reversed.
std::vector<uint8_t> MakeFamily2AudioPayload(const int16_t* samples, int count, ADPCM8_ENCODER_STATE& state);
