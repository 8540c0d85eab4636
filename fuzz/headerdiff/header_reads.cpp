// Our header reads of one frame, and their comparison with libavcodec's.
#include "fuzz/headerdiff/header_reads.h"

#include "app/video/h264/h264_syntax.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "common/start_code.h"

#include <algorithm>
#include <vector>

namespace {

struct START_CODES {
    int count = 0;
    size_t first = 0;  // offset of the first one's 00 00 01
};

// The 00 00 01 start codes whose next byte passes match.
template <typename Match>
START_CODES CountStartCodes(const uint8_t* data, size_t length, Match match)
{
    START_CODES s;
    for (size_t at = NextStartCode(data, length, 0); at + 3 < length; at = NextStartCode(data, length, at + 3)) {
        if (match(data[at + 3])) {
            if (s.count++ == 0)
                s.first = at;
        }
    }
    return s;
}

// The first count Exp-Golomb values of raw bytes; false when they run out.
bool ReadUes(const uint8_t* data, size_t length, int count, uint32_t* out)
{
    size_t bit = 0;
    auto next = [&](uint32_t& b) {
        if (bit >= length * 8)
            return false;
        b = data[bit / 8] >> (7 - bit % 8) & 1;
        ++bit;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        int zeros = 0;
        uint32_t b = 0;
        while (next(b) && b == 0) {
            if (++zeros > 31)
                return false;
        }
        if (b != 1)
            return false;
        uint64_t v = 0;
        for (int k = 0; k < zeros; ++k) {
            if (!next(b))
                return false;
            v = v << 1 | b;
        }
        out[i] = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + v);
    }
    return true;
}

// Up to where a NAL unit's bytes run: the next 00 00 00, 00 00 01 or 00 00 02.
size_t UnitLength(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i + 2 < length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] <= 2)
            return i;
    }
    return length;
}

// Whether the first slice's PPS is in the frame before it and names the
// SPS in front (whose id is spsId): libavcodec's parser reads a size only
// through them.
bool SliceLeadsToSps(const uint8_t* data, size_t length, const NAL_POSITION& slice, int spsId)
{
    uint32_t slice3[3];
    const uint8_t* header = data + slice.offset + 4;
    if (!ReadUes(header, std::min<size_t>(16, length - slice.offset - 4), 3, slice3))
        return false;
    bool found = false;
    for (size_t at = NextStartCode(data, slice.offset + 3, 0); at + 3 < slice.offset + 3;
         at = NextStartCode(data, slice.offset + 3, at + 3)) {
        if ((data[at + 3] & 0x9F) != 8)
            continue;
        const size_t n = UnitLength(data + at + 4, slice.offset - at - 1);
        uint32_t ids[2];
        if (ReadUes(data + at + 4, n, 2, ids) && ids[0] == slice3[2])
            found = ids[1] == static_cast<uint32_t>(spsId);  // the last of that id counts
    }
    return found;
}

std::string Describe(const HEADER_READ& r, bool h264)
{
    std::string s = r.hasSize ? std::to_string(r.width) + "x" + std::to_string(r.height) : "no size";
    if (h264 && r.hasSize)
        s += " profile " + std::to_string(r.profile);
    if (r.hasType)
        s += h264 ? (r.key ? " key" : " not key") : " type " + std::to_string(r.type);
    return s;
}

}  // namespace

HEADER_READ ReadH264Headers(const uint8_t* data, size_t length)
{
    HEADER_READ r;
    const NAL_POSITION slice = FindNal(data, length, kNalSlices);
    const NAL_POSITION first = FindNal(data, length, kNalTypes1To8);
    bool spsCut = false;
    int spsId = -1;
    if (first.found && first.type == 7) {
        const uint8_t* payload = data + first.offset + 4;
        const size_t left = length - first.offset - 4;
        SPS_FIELDS sps;
        if (ParseSps(payload, left, sps)) {
            r.hasSize = true;
            r.width = sps.width;
            r.height = sps.height;
            r.profile = sps.profile;
        } else {
            // Refused for running out of its unit: the unit with more
            // bytes behind it parses.
            std::vector<uint8_t> longer(payload, payload + UnitLength(payload, left));
            longer.resize(longer.size() + 64, 0x55);
            spsCut = ParseSps(longer.data(), longer.size(), sps);
        }
        uint32_t id[1];
        if (left > 3 && ReadUes(payload + 3, UnitLength(payload, left) - 3, 1, id))
            spsId = static_cast<int>(id[0]);
    }
    r.hasType = slice.found;
    r.key = slice.found && slice.type == 5;

    // libavcodec's parser reads the size from the parameter sets a slice
    // names, NAL headers whose forbidden bit is set included; the decoder
    // skips those units (as libavcodec's decoder does) and reads the SPS in
    // front of the frame alone.
    const size_t end = slice.found ? slice.offset + 3 : length;
    const START_CODES forbidden = CountStartCodes(data, end, [](uint8_t b) { return (b & 0x80) != 0; });
    const START_CODES sps = CountStartCodes(data, end, [](uint8_t b) { return (b & 0x9F) == 7; });
    if (forbidden.count > 0)
        r.sizeApart = r.typeApart = "a NAL header with the forbidden bit";
    else if (!slice.found)
        r.sizeApart = r.typeApart = "no slice";
    else if (sps.count > 1)
        r.sizeApart = "several SPS";
    else if (sps.count == 1 && !(first.found && first.type == 7))
        r.sizeApart = "SPS not in front";
    else if (spsCut)
        r.sizeApart = "SPS cut short (libavcodec's parser reads zeros past its end)";
    else if (r.hasSize && !SliceLeadsToSps(data, length, slice, spsId))
        r.sizeApart = "the slice's PPS is not in the frame or names another SPS";
    return r;
}

HEADER_READ ReadMpeg4Headers(const uint8_t* data, size_t length)
{
    HEADER_READ r;
    const long vol = FindLastVol(data, length);
    int width = 0, height = 0;
    if (vol >= 0) {
        const size_t at = static_cast<size_t>(vol);
        r.sizeFrom = at;
        if (ParseVolSize(data + at, length - at, &width, &height) && width > 0 && height > 0) {
            r.hasSize = true;
            r.width = width;
            r.height = height;
        } else {
            // libavcodec reads the zero padding behind a VOL cut short.
            std::vector<uint8_t> padded(data + at, data + length);
            padded.resize(padded.size() + 64, 0);
            if (ParseVolSize(padded.data(), padded.size(), &width, &height))
                r.sizeApart = "VOL cut short (libavcodec reads the zero padding behind it)";
        }
        // Studio object types (14, 15) have a VOL of another layout, which
        // we do not read.
        const int objectType = at + 5 < length ? (data[at + 4] & 0x7F) << 1 | data[at + 5] >> 7 : 0;
        if (objectType == 14 || objectType == 15)
            r.sizeApart = "studio object type";
    }
    const long vop = FindLastVop(data, length);
    r.type = LastVopCodingType(data, length);
    r.hasType = r.type >= 0;
    if (vop >= 0) {
        r.typeFrom = static_cast<size_t>(vop);
        if (!r.hasType)
            r.typeApart = "VOP ends at its start code (libavcodec reads the zero padding as its type)";
    }
    return r;
}

HEADER_VERDICT CompareHeaderReads(const HEADER_READ& ours, const HEADER_READ& theirs, bool h264)
{
    HEADER_VERDICT v;
    const std::string detail = "ours " + Describe(ours, h264) + ", libavcodec " + Describe(theirs, h264);
    auto judge = [&](VERDICT_PART& part, const std::string& apart, bool oursHas, bool theirsHas, bool same) {
        part.detail = detail;
        if (!apart.empty()) {
            part.outcome = Outcome::Apart;
            part.reason = apart;
        } else if (oursHas && theirsHas) {
            part.outcome = same ? Outcome::Agree : Outcome::Differ;
        } else {
            part.outcome = oursHas ? Outcome::OursOnly : theirsHas ? Outcome::TheirsOnly : Outcome::BothNone;
        }
    };
    // Our reader refuses a side above 16384 (no recorder makes one; the
    // playback buffers hold far less); libavcodec's parser has no such cap.
    const bool beyondCap = !ours.hasSize && theirs.hasSize && (theirs.width > 16384 || theirs.height > 16384);
    judge(v.size, beyondCap ? "a side above 16384, refused by ours by design" : ours.sizeApart, ours.hasSize,
          theirs.hasSize,
          ours.width == theirs.width && ours.height == theirs.height && (!h264 || ours.profile == theirs.profile));
    // libavcodec's parser calls a frame of I slices a key frame, IDR or not;
    // ours takes only an IDR frame as key (decoding starts only there).
    const bool intraNotIdr = h264 && ours.hasType && !ours.key && theirs.key && theirs.type == 0;
    judge(v.type, intraNotIdr ? "I slices without IDR, key to libavcodec's parser" : ours.typeApart,
          ours.hasType, theirs.hasType, h264 ? ours.key == theirs.key : ours.type == theirs.type);
    return v;
}
