// What our readers make of one frame's headers, and the comparison with
// what libavcodec's parser made of it (qv-header-diff and its test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HEADER_READ {
    bool hasSize = false;  // a picture size was read
    int width = 0;
    int height = 0;
    int profile = -1;      // H.264 profile_idc; -1 unknown
    bool hasType = false;  // a frame type was read
    bool key = false;      // H.264: an IDR frame
    int type = -1;         // MPEG-4: VOP coding type 0 I, 1 P, 2 B, 3 S (libavcodec's
                           // H.264 parser: its picture type, 0 I)
    // Where the header ours read starts: libavcodec's parser is given the
    // frame from there (MPEG-4: it reads the first VOL and stops at the
    // first VOP, ours the last of each); 0 for H.264.
    size_t sizeFrom = 0;
    size_t typeFrom = 0;
    // Where the two readers look at different parts of the frame by
    // design: why, for the size and for the type (empty: compared).
    std::string sizeApart;
    std::string typeApart;
};

// The reads CH264Decoder makes of a key frame: the SPS in front of it (the
// first NAL unit of types 1 to 8) and the type of the first slice.
HEADER_READ ReadH264Headers(const uint8_t* data, size_t length);
// The reads of the plain MPEG-4 path: the last VOL's size and the last
// VOP's coding type, with where each starts.
HEADER_READ ReadMpeg4Headers(const uint8_t* data, size_t length);

enum class Outcome { Agree, BothNone, Differ, OursOnly, TheirsOnly, Apart };

struct VERDICT_PART {
    Outcome outcome = Outcome::BothNone;
    std::string reason;  // of Apart
    std::string detail;  // both reads, for a report
};

struct HEADER_VERDICT {
    VERDICT_PART size;  // with the H.264 profile
    VERDICT_PART type;
};

HEADER_VERDICT CompareHeaderReads(const HEADER_READ& ours, const HEADER_READ& theirs, bool h264);
