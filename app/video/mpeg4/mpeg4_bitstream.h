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
// code). False when the header ends before the height, its shape is not
// rectangular (no size fields) or its time resolution is 0.
bool ParseVolSize(const uint8_t* data, size_t length, int* width, int* height);

// The stream headers around the last VOL: from the first visual object
// sequence, visual object or user data start code that leads up to it (no
// GOV or VOP between) to the first GOV or VOP start code after it (user data
// behind the VOL stays). Spans longer than maxLength are cut to the VOL
// alone, then to the VOL up to the next start code. False without a VOL or
// when even that is longer than maxLength.
bool FindVolHeaders(const uint8_t* data, size_t length, size_t maxLength, size_t* start, size_t* end);

inline constexpr size_t VOL_TEMPLATE_SIZE = 19;

// The Simple Profile VOL header for a width x height sub-stream.
void BuildVolTemplate(uint8_t out[VOL_TEMPLATE_SIZE], int width, int height);
