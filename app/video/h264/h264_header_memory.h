// CH264HeaderMemory: the last SPS and PPS of each id handed to the bridge,
// kept as whole NAL units behind 00 00 00 01, so that a decoder started at a
// later IDR that does not carry its own can be given them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/stream_headers.h"

class CH264HeaderMemory {
public:
    // Larger units are not kept (a real SPS or PPS is far smaller).
    static constexpr size_t kMaxUnit = 4096;
    static constexpr int kSpsIds = 32;
    static constexpr int kPpsIds = 256;

    // Notes every SPS and PPS of an Annex B frame (a unit equal to the one
    // kept costs one comparison).
    void Note(const uint8_t* data, size_t length);

    // The kept units the frame lacks: every SPS whose id the frame does not
    // carry into spsOut, every such PPS into ppsOut (both cleared first).
    void Missing(const uint8_t* data, size_t length, std::vector<uint8_t>& spsOut,
                 std::vector<uint8_t>& ppsOut) const;

    // log2_max_frame_num of the kept SPS a slice refers to through its PPS
    // (slice: from the byte after the NAL header); -1 when not kept.
    int FrameNumBitsFor(const uint8_t* slice, size_t length) const;

    void Get(STREAM_HEADERS& into) const;
    // Replaces what is kept; units that are malformed, too large or under
    // another id than their own are left out.
    void Set(const STREAM_HEADERS& headers);
    void Clear();
    bool Empty() const { return m_spsCount == 0 && m_ppsCount == 0; }

private:
    bool Keep(const uint8_t* unit, size_t length);

    std::vector<uint8_t> m_sps[kSpsIds];  // with the start code; empty where none
    std::vector<uint8_t> m_pps[kPpsIds];
    int m_spsCount = 0;
    int m_ppsCount = 0;
};

// The id of an SPS or PPS unit (from its NAL header byte on, no start
// code), or -1 when it is neither or its id does not parse in range.
int H264ParameterSetId(const uint8_t* unit, size_t length);
