// One G.726 ADPCM decoder state and the step that turns one code word into
// the reconstructed signal, in the Recommendation's fixed-point arithmetic
// for 2-, 3-, 4- or 5-bit code words. Used by the two G.726 decoders.
#pragma once

#include <cstdint>

struct G726_STATE {
    int32_t YU, YL, Y;
    int32_t DMS, DML, AP;
    int32_t A1, A2;
    int32_t B[6];
    int32_t DQ[6];  // 11-bit floating format: sign bit 10, exponent 9..6, mantissa 5..0
    int32_t SR1, SR2;
    int32_t PK1, PK2;
    int32_t TD;
    int32_t SE, SEZ;  // signal estimate for the next code word
};

// The Recommendation's reset state.
void G726ResetState(G726_STATE* state);

// Decodes one code word of `codeSize` bits (2..5; bit codeSize-1 is the
// sign) and returns SR, the reconstructed signal, as a signed 16-bit value.
int32_t G726DecodeCode(G726_STATE* state, uint32_t code, int codeSize);
