// Byte-stream syntax that CH264Decoder reads itself: the family-4 length
// header, NAL unit searches, the SPS fields that give the picture size, and
// a slice's frame_num. SPS and slice headers are read as the RBSP of their
// NAL unit (up to the next start code, emulation-prevention bytes removed).
#pragma once

#include <cstddef>
#include <cstdint>

// Bit masks of NAL unit types for FindNal.
inline constexpr uint32_t NalMask(int type) { return 1u << type; }
inline constexpr uint32_t kNalSlices = NalMask(1) | NalMask(5);
inline constexpr uint32_t kNalTypes1To8 = 0x1FEu;

struct NAL_POSITION {
    bool found = false;
    size_t offset = 0;  // of the two zero bytes in front of the 01
    int type = 0;
};

// First NAL unit whose type is in mask. Data shorter than 5 bytes hold none.
NAL_POSITION FindNal(const uint8_t* data, size_t length, uint32_t mask);

// Family-4 frames: replaces (data, length) by the NAL data after the 8-byte
// length header. False when the header is malformed.
bool StripLengthHeader(const uint8_t*& data, size_t& length);

struct SPS_FIELDS {
    int profile = 0;       // profile_idc
    int frameNumBits = 0;  // log2_max_frame_num
    int width = 0;
    int height = 0;
};

// Parses seq_parameter_set_data from the byte after the NAL header, as far
// as vui_parameters_present_flag, within that NAL unit. False when it does
// not parse: out of data, a value out of range, or a picture size outside
// 1..16384.
bool ParseSps(const uint8_t* data, size_t length, SPS_FIELDS& sps);

// frame_num of a slice, read from the byte after the NAL header looking at
// no more than 16 bytes of its NAL unit; -1 when those bytes run out.
int ReadSliceFrameNum(const uint8_t* data, size_t length, int frameNumBits);
