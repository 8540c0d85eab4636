// Annex B byte streams of the clips' H.264 pictures: the NAL units of a
// picture, the parameter sets a container keeps in its header, and the
// trailing zero bytes that only stuff a picture out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct NAL_SPAN {
    size_t offset = 0;  // of the NAL header byte
    size_t length = 0;  // to the next start code, trailing zeros excluded
    int type = 0;
};

// The NAL units of data in order. Bytes before the first start code are
// skipped; a stream without a start code has none.
std::vector<NAL_SPAN> SplitAnnexB(const uint8_t* data, size_t length);

// length without the zero bytes at the end of data.
size_t TrimTrailingZeros(const uint8_t* data, size_t length);

// The SPS and PPS units of data, each behind a 4-byte start code; empty
// when data holds no SPS.
std::vector<uint8_t> ParameterSets(const uint8_t* data, size_t length);

// The picture as an MP4 sample holds it: each NAL unit behind its 4-byte
// big-endian length.
std::vector<uint8_t> LengthPrefixed(const uint8_t* data, size_t length);
