// Preparation of a family-2 video payload before decoding: the recorder
// stores it as reversed 32-bit words behind a 48- or 56-byte prefix.
// Used by the export playback step and the headless tool.
#pragma once

#include <cstddef>
#include <cstdint>

// Reverses the bytes of every 32-bit word of data[0, length rounded up to a
// multiple of 4), in place. Words that would reach past capacity stay as
// they are.
void ReverseWords32(uint8_t* data, size_t length, size_t capacity);

// Prefix bytes before the multi-stream frame for a frame header's video
// standard byte: 48 for 0 (NTSC), 56 for 1 (PAL), else 0.
size_t Family2PrefixSize(int videoStandard);

struct FAMILY2_FRAME {
    const uint8_t* data;  // start of the multi-stream frame
    size_t length;        // 0 when the prefix covers the whole payload
};

// Reverses the words in place and skips the prefix.
FAMILY2_FRAME PrepareFamily2Payload(uint8_t* payload, size_t length, size_t capacity, int videoStandard);
