// The byte-stream reads of CH264Decoder: NAL searches, the length header,
// the SPS size computation and its malformed cases, slice frame_num; the
// hexavo bridge's SPS read beside it.
#include "app/video/h264/h264_syntax.h"

#include <gtest/gtest.h>

#include <vector>

#include "libs/hexavo/slice_info.h"
#include "tests/h264/h264_test_streams.h"

namespace {

class BitWriter {
public:
    BitWriter& U(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Push((value >> i) & 1);
        return *this;
    }
    BitWriter& Ue(uint32_t value)
    {
        uint64_t v = uint64_t{value} + 1;
        int len = 0;
        while ((v >> len) > 1)
            ++len;
        U(0, len);
        for (int i = len; i >= 0; --i)
            Push((v >> i) & 1);
        return *this;
    }
    BitWriter& Se(int32_t value) { return Ue(value > 0 ? 2 * value - 1 : -2 * value); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> b = m_bytes;
        b.push_back(0x80);  // stop bit and room to read on
        return b;
    }

private:
    void Push(uint32_t bit)
    {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
        ++m_bits;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

struct SpsFields {
    uint32_t profile = 77;
    uint32_t widthMbs = 44, heightUnits = 36;
    bool frameMbsOnly = true;
    uint32_t crop[4] = {0, 0, 0, 0};  // left right top bottom
    uint32_t pocType = 0;
    uint32_t numRefFrames = 1;
    uint32_t log2FrameNumMinus4 = 2;
    bool scalingLists = false;
};

std::vector<uint8_t> MakeSps(const SpsFields& s)
{
    BitWriter w;
    w.U(s.profile, 8).U(0, 8).U(30, 8).Ue(0);
    if (s.profile >= 100) {
        w.Ue(1).Ue(0).Ue(0).U(0, 1).U(s.scalingLists, 1);
        if (s.scalingLists) {
            w.U(1, 1);  // list 0 present: 16 deltas
            for (int i = 0; i < 16; ++i)
                w.Se(i % 3 - 1);
            w.U(1, 1).Se(-8);  // list 1: next scale 0 after one delta, default list
            for (int i = 2; i < 8; ++i)
                w.U(0, 1);
        }
    }
    w.Ue(s.log2FrameNumMinus4).Ue(s.pocType);
    if (s.pocType == 0)
        w.Ue(2);
    else if (s.pocType == 1)
        w.U(0, 1).Se(0).Se(0).Ue(0);
    w.Ue(s.numRefFrames).U(0, 1).Ue(s.widthMbs - 1).Ue(s.heightUnits - 1).U(s.frameMbsOnly, 1);
    if (!s.frameMbsOnly)
        w.U(1, 1);
    w.U(1, 1);
    bool crop = s.crop[0] || s.crop[1] || s.crop[2] || s.crop[3];
    w.U(crop, 1);
    if (crop)
        for (uint32_t c : s.crop)
            w.Ue(c);
    w.U(0, 1);
    return w.Bytes();
}

TEST(H264Syntax, SpsPictureSize)
{
    struct Case {
        SpsFields sps;
        int width, height;
    } cases[] = {
        {{}, 704, 576},
        {{.heightUnits = 18, .frameMbsOnly = false}, 704, 576},
        {{.widthMbs = 45, .heightUnits = 30, .crop = {0, 8, 0, 0}}, 704, 480},
        {{.widthMbs = 120, .heightUnits = 68, .crop = {0, 0, 0, 4}}, 1920, 1080},
        {{.heightUnits = 18, .frameMbsOnly = false, .crop = {0, 0, 1, 1}}, 704, 568},
        {{.profile = 100, .pocType = 1, .scalingLists = true}, 704, 576},
        {{.profile = 100, .pocType = 2}, 704, 576},
    };
    for (const Case& c : cases) {
        SPS_FIELDS f;
        auto bytes = MakeSps(c.sps);
        ASSERT_TRUE(ParseSps(bytes.data(), bytes.size(), f));
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.frameNumBits, 6);
    }
}

TEST(H264Syntax, MalformedSps)
{
    SpsFields pocType3{.pocType = 3};
    SpsFields refFrames31{.numRefFrames = 31};
    SpsFields frameNumBits17{.log2FrameNumMinus4 = 13};
    SpsFields cropAll{.crop = {0, 400, 0, 0}};
    for (const SpsFields& s : {pocType3, refFrames31, frameNumBits17, cropAll}) {
        SPS_FIELDS f;
        auto bytes = MakeSps(s);
        EXPECT_FALSE(ParseSps(bytes.data(), bytes.size(), f));
    }
    // Cut short anywhere before the flag after the cropping: no parse.
    auto bytes = MakeSps(SpsFields{});
    for (size_t n = 0; n + 1 < bytes.size(); ++n) {
        SPS_FIELDS f;
        EXPECT_FALSE(ParseSps(bytes.data(), n, f)) << n;
    }
}

// The NAL unit form of an RBSP: 03 after every two zero bytes followed by a
// byte of 3 or less.
std::vector<uint8_t> Escape(const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

TEST(H264Syntax, SpsReadAsItsUnit)
{
    // A large picture-order cycle offset puts emulation-prevention bytes in
    // front of the size fields.
    BitWriter w;
    w.U(77, 8).U(0, 8).U(30, 8).Ue(0).Ue(2).Ue(1).U(0, 1).Se(0).Se(0).Ue(1).Ue((1u << 25) - 1);
    w.Ue(1).U(0, 1).Ue(43).Ue(35).U(1, 1).U(1, 1).U(0, 1).U(0, 1);
    const std::vector<uint8_t> rbsp = w.Bytes();
    const std::vector<uint8_t> unit = Escape(rbsp);
    ASSERT_GT(unit.size(), rbsp.size());
    SPS_FIELDS f;
    ASSERT_TRUE(ParseSps(unit.data(), unit.size(), f));
    EXPECT_EQ(f.width, 704);
    EXPECT_EQ(f.height, 576);
    EXPECT_EQ(f.profile, 77);

    // An SPS cut short ends at the next start code: the PPS behind it is
    // not read as its fields.
    const std::vector<uint8_t> sps = MakeSps(SpsFields{});
    const std::vector<uint8_t> pps = {0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    for (size_t n = 0; n + 1 < sps.size(); ++n) {
        std::vector<uint8_t> frame(sps.begin(), sps.begin() + static_cast<long>(n));
        frame.insert(frame.end(), pps.begin(), pps.end());
        EXPECT_FALSE(ParseSps(frame.data(), frame.size(), f)) << n;
    }
}

// Only the listed profiles carry chroma_format_idc and what follows it (44
// below 100, not every value from 100 up): both the decoder's and the
// bridge's readers, the bridge's through a slice's frame_num.
TEST(H264Syntax, ChromaFieldsByProfile)
{
    struct Case {
        uint32_t profile;
        bool chromaFields;
        bool separatePlanes;
    } cases[] = {{66, false, false}, {100, true, false}, {44, true, true}, {244, true, true}, {185, false, false}};
    for (const Case& c : cases) {
        BitWriter sps;
        sps.U(c.profile, 8).U(0, 8).U(30, 8).Ue(0);
        if (c.chromaFields) {
            sps.Ue(c.separatePlanes ? 3 : 1);
            if (c.separatePlanes)
                sps.U(1, 1);
            sps.Ue(0).Ue(0).U(0, 1).U(0, 1);
        }
        sps.Ue(2).Ue(2).Ue(1).U(0, 1).Ue(43).Ue(35).U(1, 1).U(1, 1).U(0, 1).U(0, 1);
        const std::vector<uint8_t> spsUnit = Escape(sps.Bytes());
        SPS_FIELDS f;
        ASSERT_TRUE(ParseSps(spsUnit.data(), spsUnit.size(), f)) << c.profile;
        EXPECT_EQ(f.width, 704) << c.profile;
        EXPECT_EQ(f.height, 576) << c.profile;
        EXPECT_EQ(f.frameNumBits, 6) << c.profile;

        BitWriter slice;
        slice.Ue(0).Ue(7).Ue(0);
        if (c.separatePlanes)
            slice.U(2, 2);  // colour_plane_id
        slice.U(45, 6);
        std::vector<uint8_t> frame = {0, 0, 0, 1, 0x67};
        frame.insert(frame.end(), spsUnit.begin(), spsUnit.end());
        for (uint8_t b : {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80, 0, 0, 0, 1, 0x65})
            frame.push_back(b);
        const std::vector<uint8_t> sliceUnit = Escape(slice.Bytes());
        frame.insert(frame.end(), sliceUnit.begin(), sliceUnit.end());
        CSliceInfo info;
        EXPECT_EQ(info.Scan(frame.data(), frame.size()).frameNum, 45) << c.profile;
    }
}

// A delta_scale far outside -128..127 wraps as libavcodec's does (no
// overflow under UBSan) in both readers, and the SPS reads on.
TEST(H264Syntax, ScalingListDeltaOutOfRange)
{
    BitWriter sps;
    sps.U(100, 8).U(0, 8).U(30, 8).Ue(0).Ue(1).Ue(0).Ue(0).U(0, 1).U(1, 1);
    sps.U(1, 1).Ue(0xFFFFFFFDu);  // list 0: delta 2^31 - 1, then 15 deltas of 0
    for (int i = 1; i < 16; ++i)
        sps.Ue(0);
    for (int i = 1; i < 8; ++i)
        sps.U(0, 1);
    sps.Ue(2).Ue(2).Ue(1).U(0, 1).Ue(43).Ue(35).U(1, 1).U(1, 1).U(0, 1).U(0, 1);
    const std::vector<uint8_t> spsUnit = Escape(sps.Bytes());
    SPS_FIELDS f;
    ASSERT_TRUE(ParseSps(spsUnit.data(), spsUnit.size(), f));
    EXPECT_EQ(f.width, 704);
    EXPECT_EQ(f.height, 576);
    std::vector<uint8_t> frame = {0, 0, 0, 1, 0x67};
    frame.insert(frame.end(), spsUnit.begin(), spsUnit.end());
    for (uint8_t b : {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80, 0, 0, 0, 1, 0x65})
        frame.push_back(b);
    const std::vector<uint8_t> slice = BitWriter().Ue(0).Ue(7).Ue(0).U(45, 6).Bytes();
    frame.insert(frame.end(), slice.begin(), slice.end());
    CSliceInfo info;
    EXPECT_EQ(info.Scan(frame.data(), frame.size()).frameNum, 45);
}

TEST(H264Syntax, SpsOfEncodedStreams)
{
    for (auto [w, h] : {std::pair{352, 240}, {1920, 1080}}) {
        StreamOptions o;
        o.width = w;
        o.height = h;
        o.frames = 1;
        auto unit = EncodeH264(o)[0];
        NAL_POSITION sps = FindNal(unit.data(), unit.size(), NalMask(7));
        ASSERT_TRUE(sps.found);
        SPS_FIELDS f;
        ASSERT_TRUE(ParseSps(unit.data() + sps.offset + 4, unit.size() - sps.offset - 4, f));
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
    }
}

TEST(H264Syntax, FindNal)
{
    const std::vector<uint8_t> stream = {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB, 0, 0, 1, 0x65, 0x88};
    NAL_POSITION p = FindNal(stream.data(), stream.size(), kNalTypes1To8);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.offset, 1u);  // the two zeros before 01
    EXPECT_EQ(p.type, 7);
    p = FindNal(stream.data(), stream.size(), kNalSlices);
    EXPECT_EQ(p.offset, 11u);
    EXPECT_EQ(p.type, 5);
    EXPECT_FALSE(FindNal(stream.data(), stream.size(), NalMask(1)).found);
    // Forbidden bit set, one zero only, start code at the very end, too short.
    const std::vector<uint8_t> none = {0, 0, 1, 0xE5, 0, 1, 0x65, 0, 0, 1};
    EXPECT_FALSE(FindNal(none.data(), none.size(), 0xFFFFFFFFu).found);
    const std::vector<uint8_t> four = {0, 0, 1, 0x65};
    EXPECT_FALSE(FindNal(four.data(), four.size(), kNalSlices).found);
}

TEST(H264Syntax, LengthHeader)
{
    std::vector<uint8_t> frame(700, 0xEE);
    frame[0] = 0x00;
    frame[1] = 0x0A;  // word 0x00000A00: L = 640
    frame[2] = frame[3] = 0;
    const uint8_t* data = frame.data();
    size_t length = frame.size();
    ASSERT_TRUE(StripLengthHeader(data, length));
    EXPECT_EQ(data, frame.data() + 8);
    EXPECT_EQ(length, 632u);
    // Flags in the low bits and the top byte are ignored.
    frame[0] = 0x0F;
    frame[3] = 0xFF;
    data = frame.data();
    length = frame.size();
    ASSERT_TRUE(StripLengthHeader(data, length));
    EXPECT_EQ(length, 632u);
    // L beyond the data, L below 8, fewer than 8 bytes.
    for (auto [first, second, size] : {std::tuple{0x00, 0x0C, 700}, {0x10, 0x00, 700}, {0x20, 0x00, 7}}) {
        frame[0] = static_cast<uint8_t>(first);
        frame[1] = static_cast<uint8_t>(second);
        data = frame.data();
        length = static_cast<size_t>(size);
        EXPECT_FALSE(StripLengthHeader(data, length));
    }
}

TEST(H264Syntax, SliceFrameNum)
{
    // first_mb 0, slice_type 5, pps 0, frame_num 13 in 6 bits.
    auto bytes = BitWriter().Ue(0).Ue(5).Ue(0).U(13, 6).Bytes();
    EXPECT_EQ(ReadSliceFrameNum(bytes.data(), bytes.size(), 6), 13);
    EXPECT_EQ(ReadSliceFrameNum(bytes.data(), 1, 6), -1);
    // Only the first 16 bytes are looked at.
    BitWriter longHeader;
    longHeader.Ue(0xFFFFF).Ue(0xFFFFF).Ue(0xFFFFF).U(1, 16);  // 139 bits
    auto far = longHeader.Bytes();
    ASSERT_GT(far.size(), 16u);
    EXPECT_EQ(ReadSliceFrameNum(far.data(), far.size(), 16), -1);
}

}  // namespace
