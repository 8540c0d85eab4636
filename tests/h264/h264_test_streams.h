// Test data for the H.264 tests: elementary streams made with libavcodec's
// libx264 encoder, and libavcodec's own decode of them as the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/ref_picture.h"

using AccessUnit = std::vector<uint8_t>;

struct StreamOptions {
    int width = 352;
    int height = 240;
    int frames = 8;
    int gop = 4;               // an IDR (with SPS and PPS) every gop frames
    bool interlaced = false;   // MBAFF coding (frame_mbs_only_flag 0)
    int seed = 1;              // picture content
    bool cabac = true;         // false: CAVLC entropy coding, as baseline-profile recorders
    int refs = 0;              // > 0: reference frames (15 and more give frame_num 5 bits)
};

// One Annex B access unit per frame, I and P pictures only.
std::vector<AccessUnit> EncodeH264(const StreamOptions& options);

// libavcodec's decode of the whole stream with default settings.
std::vector<RefPicture> ReferenceDecode(const std::vector<AccessUnit>& units);

// Prefixes a frame with the family-4 8-byte length header plus padding.
std::vector<uint8_t> WithLengthHeader(const AccessUnit& unit, size_t padding = 5);

// Offset of the first slice unit's NAL header byte (type 1 or 5), or the
// unit's size when there is none.
size_t FirstSliceOffset(const AccessUnit& unit);

// The frame without its SPS and PPS units (as in clips that send them once).
AccessUnit WithoutParameterSets(const AccessUnit& unit);
