// Start-code searches, the VOL size parse and the 19-byte VOL template of
// the multi-stream form. Used by CMpeg4Decoder and the clip writer.
#pragma once

#include <cstddef>
#include <cstdint>

// Offset of the last 00 00 01 <code> whose code byte lies in [first, last]
// (the offset of the two zeros), or -1. Data shorter than 2 bytes has none.
long FindLastStartCode(const uint8_t* data, size_t length, uint8_t first, uint8_t last);

inline long FindLastVop(const uint8_t* data, size_t length)
{
    return FindLastStartCode(data, length, 0xB6, 0xB6);
}
inline long FindLastVol(const uint8_t* data, size_t length)
{
    return FindLastStartCode(data, length, 0x20, 0x2F);
}

// Coding type of the last VOP (0 I, 1 P, 2 B, 3 S), or -1 without a VOP or
// when the data ends right after its start code.
int LastVopCodingType(const uint8_t* data, size_t length);

// Width and height from the video_object_layer header at data[0] (its start
// code). False when the header ends before the height.
bool ParseVolSize(const uint8_t* data, size_t length, int* width, int* height);

inline constexpr size_t VOL_TEMPLATE_SIZE = 19;

// The Simple Profile VOL header for a width x height sub-stream.
void BuildVolTemplate(uint8_t out[VOL_TEMPLATE_SIZE], int width, int height);
