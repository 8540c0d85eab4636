// Two frames in one fuzz input: a 16-bit big-endian length, the first frame
// (cut to what is there), then the second, so that a predicted frame comes
// with its reference and an input decodes the same alone as in a run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct FRAME_PAIR {
    const uint8_t* first = nullptr;
    size_t firstLength = 0;
    const uint8_t* second = nullptr;
    size_t secondLength = 0;
};

inline FRAME_PAIR SplitFramePair(const uint8_t* data, size_t size)
{
    FRAME_PAIR pair;
    if (size < 2)
        return pair;
    const size_t length = std::min<size_t>(size - 2, size_t{data[0]} << 8 | data[1]);
    pair.first = data + 2;
    pair.firstLength = length;
    pair.second = data + 2 + length;
    pair.secondLength = size - 2 - length;
    return pair;
}

// The seed maker's side.
inline std::vector<uint8_t> JoinFramePair(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second)
{
    std::vector<uint8_t> out = {static_cast<uint8_t>(first.size() >> 8), static_cast<uint8_t>(first.size())};
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}
