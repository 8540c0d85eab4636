// The 8-bit adaptive PCM of recorder family 2: one code byte per sample,
// sign in bit 7, a 64-step scale. Its state runs on across payloads.
#pragma once

#include <cstdint>

class Adpcm8Decoder {
public:
    Adpcm8Decoder() { Reset(); }
    void Reset();
    // One sample per byte; returns the number of samples (= length).
    int Decode(int16_t* samples, const uint8_t* payload, uint32_t length);

private:
    int32_t m_predictor;
    int16_t m_stepIndex;
};
