// The stream headers a clip has shown up to some frame: what a decoder that
// starts at a later key frame needs to decode it as a decoder that ran from
// the clip's first frame does.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct STREAM_HEADERS {
    // MPEG-4: the last VOL of each sub-stream (index 0 for a plain stream),
    // from its first start code (visual object sequence or object, when they
    // came with it) to the start code after it; empty where none was seen.
    std::vector<std::vector<uint8_t>> vol;
    // H.264: the last SPS and PPS of each id, each a whole NAL unit behind
    // its own 00 00 00 01 start code.
    std::map<int, std::vector<uint8_t>> sps;
    std::map<int, std::vector<uint8_t>> pps;

    bool Empty() const
    {
        for (const std::vector<uint8_t>& v : vol)
            if (!v.empty())
                return false;
        return sps.empty() && pps.empty();
    }
    bool operator==(const STREAM_HEADERS&) const = default;
};
