// Annex B splitting for the H.264 remux.
#include "app/export/annexb.h"

#include "common/start_code.h"

// Each unit runs from just past a 3-byte start code to the next code NextStartCode finds. The loop
// ends once that position is no longer below length. Units that trim to nothing are skipped, and
// the type is the header byte's low five bits.
std::vector<NAL_SPAN> SplitAnnexB(const uint8_t* data, size_t length)
{
    std::vector<NAL_SPAN> nals;
    if (!data)
        return nals;
    size_t code = NextStartCode(data, length, 0);
    while (code < length) {
        const size_t start = code + 3;
        const size_t next = NextStartCode(data, length, start);
        // Zeros in front of the next start code belong to it (a 4-byte code
        // or trailing_zero_8bits), not to this unit.
        const size_t end = start + TrimTrailingZeros(data + start, next - start);
        if (end > start)
            nals.push_back(NAL_SPAN{start, end - start, data[start] & 0x1F});
        code = next;
    }
    return nals;
}

size_t TrimTrailingZeros(const uint8_t* data, size_t length)
{
    while (length > 0 && data[length - 1] == 0)
        --length;
    return length;
}

// Types 7 and 8 are H.264 SPS and PPS, copied in stream order. A PPS with no SPS anywhere gives an
// empty result.
std::vector<uint8_t> ParameterSets(const uint8_t* data, size_t length)
{
    std::vector<uint8_t> out;
    bool haveSps = false;
    for (const NAL_SPAN& n : SplitAnnexB(data, length)) {
        if (n.type != 7 && n.type != 8)
            continue;
        haveSps |= n.type == 7;
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), data + n.offset, data + n.offset + n.length);
    }
    if (!haveSps)
        out.clear();
    return out;
}

// Two passes, so the output is reserved once. Example: a 300-byte unit gets the prefix 00 00 01
// 2C.
std::vector<uint8_t> LengthPrefixed(const uint8_t* data, size_t length)
{
    const std::vector<NAL_SPAN> nals = SplitAnnexB(data, length);
    size_t total = 0;
    for (const NAL_SPAN& n : nals)
        total += 4 + n.length;
    std::vector<uint8_t> out;
    out.reserve(total);
    for (const NAL_SPAN& n : nals) {
        const uint32_t l = uint32_t(n.length);
        out.insert(out.end(), {uint8_t(l >> 24), uint8_t(l >> 16), uint8_t(l >> 8), uint8_t(l)});
        out.insert(out.end(), data + n.offset, data + n.offset + n.length);
    }
    return out;
}
