// AudioFormat: the 16-byte descriptor handed in with an audio payload.
// Word 1 is the bits per sample, word 2 the sample rate in Hz; words 0 and
// 3 are not read.
#pragma once

#include <cstdint>

struct AudioFormat {
    uint32_t words[4];

    uint32_t BitsPerSample() const { return words[1]; }
    uint32_t SampleRate() const { return words[2]; }
};
