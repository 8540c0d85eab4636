// The two G.726 decoders of the audio player: the fixed 32 kbit/s one with
// two code words per byte (low nibble first), and the multi-rate one that
// reads 2- to 5-bit code words most significant bit first and carries an
// incomplete code word over to the next payload.
#pragma once

#include <cstdint>

#include "app/audio/g726_state.h"

class G726FixedDecoder {
public:
    G726FixedDecoder() { Reset(); }
    void Reset() { G726ResetState(&m_state); }
    // Writes 2 x length samples (4 x SR, low 16 bits); returns bytes written.
    int Decode(int16_t* samples, const uint8_t* payload, uint32_t length);

private:
    G726_STATE m_state;
};

class G726MultiDecoder {
public:
    G726MultiDecoder();
    // 0, or -1 (nothing changed) for a rate other than 16000, 24000,
    // 32000 or 40000. Resets the state and drops carried bits.
    int Configure(uint32_t bitRate);
    // Samples (4 x SR clamped) for every whole code word of the carried bits
    // and the payload; returns bytes written, -1 for an empty payload.
    int Decode(int16_t* samples, const uint8_t* payload, uint32_t length);
    // Samples that Decode of `length` bytes would write.
    uint32_t SamplesFor(uint32_t length) const;
    int CodeSize() const { return m_codeSize; }

private:
    G726_STATE m_state;
    int m_codeSize;
    int m_carriedCount;
    uint32_t m_carriedBits;
};
