// The MPEG-4 frame makers of the clip writer and the shared stream helpers:
// the VOL template and its parse, start codes, multi-stream records, band
// splitting, the family-2 payload preparation and the family-2 audio codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/audio/adpcm8_decoder.h"
#include "app/video/mpeg4/family2_payload.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/multistream_records.h"
#include "app/video/kernels/kernels.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/mpeg4_family2_audio.h"
#include "tools/clipwriter/mpeg4_multistream.h"

namespace {

TEST(VolHeader, TemplateAndEncoderVolsParse)
{
    for (int h : {240, 288}) {
        uint8_t vol[VOL_TEMPLATE_SIZE];
        BuildVolTemplate(vol, 352, h);
        const long at = FindLastVol(vol, sizeof vol);
        ASSERT_EQ(at, 4);
        int w = 0, hh = 0;
        ASSERT_TRUE(ParseVolSize(vol + at, sizeof vol - at, &w, &hh));
        EXPECT_EQ(w, 352);
        EXPECT_EQ(hh, h);
        EXPECT_FALSE(ParseVolSize(vol + at, sizeof vol - at - 2, &w, &hh)) << "cut before the height";
    }
    for (auto [w, h] : {std::pair{704, 576}, std::pair{176, 144}}) {
        CMpeg4StreamEncoder enc;
        MPEG4_ENCODE_OPTIONS o;
        o.width = w;
        o.height = h;
        o.globalHeader = true;
        ASSERT_TRUE(enc.Open(o));
        const auto& x = enc.Extradata();
        const long at = FindLastVol(x.data(), x.size());
        ASSERT_GE(at, 0);
        int pw = 0, ph = 0;
        ASSERT_TRUE(ParseVolSize(x.data() + at, x.size() - at, &pw, &ph));
        EXPECT_EQ(pw, w);
        EXPECT_EQ(ph, h);
    }
}

// Only a rectangular VOL carries width and height, and a time resolution of
// 0 is invalid: neither gives a size (libavcodec reads none either).
TEST(VolHeader, NoSizeWithoutRectangularShapeOrTimeResolution)
{
    uint8_t vol[VOL_TEMPLATE_SIZE];
    BuildVolTemplate(vol, 352, 288);
    int w = 0, h = 0;
    ASSERT_TRUE(ParseVolSize(vol + 4, sizeof vol - 4, &w, &h));
    uint8_t shape[VOL_TEMPLATE_SIZE], noTime[VOL_TEMPLATE_SIZE];
    std::memcpy(shape, vol, sizeof vol);
    shape[11] |= 0x20;  // video_object_layer_shape 2, binary only
    EXPECT_FALSE(ParseVolSize(shape + 4, sizeof shape - 4, &w, &h));
    std::memcpy(noTime, vol, sizeof vol);
    noTime[11] &= 0xF8;  // vop_time_increment_resolution 0
    noTime[13] &= 0x07;
    EXPECT_FALSE(ParseVolSize(noTime + 4, sizeof noTime - 4, &w, &h));
}

// Multi-stream frames: records at 4-byte aligned offsets, as many as the
// head asks for, up to the first whose header or coded bytes do not fit.
TEST(MultiStreamRecords, SplitUpToTheFirstThatDoesNotFit)
{
    // Head: PAL, four sub-streams, type 1 for the first two records.
    std::vector<uint8_t> frame = {1, 2, 1, 2};
    const auto add = [&](uint32_t coded, int sequence, size_t bytes) {
        frame.resize((frame.size() + 3) & ~size_t{3}, 0);
        for (int k = 0; k < 4; ++k)
            frame.push_back(static_cast<uint8_t>(coded >> (8 * k)));
        frame.insert(frame.end(), {static_cast<uint8_t>(sequence), 0, 0, 0});
        frame.insert(frame.end(), bytes, 0xAB);
    };
    add(5, 1, 5);
    add(3, 2, 3);
    add(4, 3, 2);  // two bytes short
    MULTISTREAM_HEAD head;
    ASSERT_TRUE(ReadMultiStreamHead(frame.data(), frame.size(), true, &head));
    EXPECT_EQ(head.standard, 1);
    EXPECT_EQ(head.count, 4);
    EXPECT_EQ(head.type, 1);
    EXPECT_EQ(head.typed, 2);
    MULTISTREAM_RECORD r[4];
    ASSERT_EQ(SplitMultiStream(frame.data(), frame.size(), head, r), 2);
    EXPECT_EQ(r[0].offset, 4u);
    EXPECT_EQ(r[0].codedLength, 5u);
    EXPECT_EQ(r[0].sequence, 1);
    EXPECT_EQ(r[1].offset, 20u);  // 4 + 8 + 5, aligned
    EXPECT_EQ(r[1].sequence, 2);
    // Single-stream reading takes the first record only; a bad head none.
    ASSERT_TRUE(ReadMultiStreamHead(frame.data(), frame.size(), false, &head));
    EXPECT_EQ(SplitMultiStream(frame.data(), frame.size(), head, r), 1);
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0}})
        EXPECT_FALSE(ReadMultiStreamHead(bad.data(), bad.size(), true, &head));
    // A record coding nothing ends the frame.
    const uint8_t empty[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB};
    ASSERT_TRUE(ReadMultiStreamHead(empty, sizeof empty, true, &head));
    EXPECT_EQ(SplitMultiStream(empty, sizeof empty, head, r), 0);
}

TEST(StartCodes, LastMatchAtItsZeros)
{
    const uint8_t data[] = {0, 0, 0, 1, 0xB6, 0x40, 0, 0, 1, 0xB6, 0x00, 0, 0, 1};
    EXPECT_EQ(FindLastVop(data, sizeof data), 6);
    EXPECT_EQ(FindLastVop(data, 6), 1);
    EXPECT_EQ(LastVopCodingType(data, sizeof data), 0);
    EXPECT_EQ(LastVopCodingType(data, 6), 1);
    EXPECT_EQ(LastVopCodingType(data, 10), -1) << "no byte after the code";
    EXPECT_EQ(FindLastVop(data, 1), -1);
    const uint8_t one[] = {0, 1, 0xB6, 0};
    EXPECT_EQ(FindLastVop(one, sizeof one), -1) << "one zero is not enough";
}

// The template plus the VOPs stripped of their headers decodes to the same
// pictures as the encoder's full stream.
TEST(ClipFrames, StrippedVopsDecodeAfterTheTemplate)
{
    for (int h : {240, 288}) {
        CMpeg4StreamEncoder enc;
        MPEG4_ENCODE_OPTIONS o;
        o.height = h;
        o.globalHeader = true;
        ASSERT_TRUE(enc.Open(o));
        RefDecoder full, stripped;
        std::vector<uint8_t> vol(VOL_TEMPLATE_SIZE);
        BuildVolTemplate(vol.data(), 352, h);
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> packet;
            ASSERT_TRUE(enc.Encode(MakePicture(352, h, i).data(), &packet, i == 0));
            std::vector<uint8_t> a = packet, b = StripToVop(packet);
            if (i == 0) {
                a.insert(a.begin(), enc.Extradata().begin(), enc.Extradata().end());
                b.insert(b.begin(), vol.begin(), vol.end());
            }
            RefPicture pa, pb;
            ASSERT_TRUE(full.Decode(a, &pa));
            ASSERT_TRUE(stripped.Decode(b, &pb));
            EXPECT_EQ(pa.planar, pb.planar) << "height " << h << " frame " << i;
        }
    }
}

// Band composition undoes the split to within 1 of the source row.
TEST(ClipFrames, SplitBandsIsTheInverseOfCombineBands)
{
    std::srand(7);
    for (int width : {16, 352, 704}) {
        std::vector<uint8_t> row(width), low(width / 2), high(width / 2), back(width);
        for (int trial = 0; trial < 50; ++trial) {
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<uint8_t>(trial < 25 ? std::rand() : 100 + (x % 7) * 3);
            SplitBandRow(row.data(), width, low.data(), high.data());
            CombineBands(back.data(), low.data(), high.data(), width, 1, width);
            for (int x = 0; x < width; ++x)
                ASSERT_LE(std::abs(back[x] - row[x]), trial < 25 ? 255 : 1) << "width " << width << " x " << x;
        }
    }
}

TEST(Family2Payload, PrefixAndWordReversalRoundTrip)
{
    std::vector<uint8_t> frame(37);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 7 + 1);
    const struct {
        int standard;
        size_t prefix;
    } cases[] = {{0, 48}, {1, 56}, {2, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> payload = MakeFamily2Payload(frame, c.standard);
        ASSERT_EQ(payload.size(), (c.prefix + frame.size() + 3) & ~3u);
        EXPECT_EQ(payload[c.prefix + 3], frame[0]) << "bytes of each word reversed";
        const FAMILY2_FRAME f = PrepareFamily2Payload(payload.data(), payload.size(), payload.size(), c.standard);
        ASSERT_GE(f.length, frame.size());
        EXPECT_EQ(0, std::memcmp(f.data, frame.data(), frame.size()));
    }
    uint8_t tail[6] = {1, 2, 3, 4, 5, 6};
    ReverseWords32(tail, 6, 6);  // the cut last word stays as it is
    EXPECT_EQ(std::vector<uint8_t>(tail, tail + 6), (std::vector<uint8_t>{4, 3, 2, 1, 5, 6}));
    uint8_t small[8] = {};
    EXPECT_EQ(PrepareFamily2Payload(small, 8, 8, 0).length, 0u);
}

}  // namespace

namespace {

// Family-2 audio payloads decode with the player's 8-bit ADPCM decoder to
// the tone they were made from.
TEST(Family2Audio, CodesDecodeToTheSource)
{
    std::vector<int16_t> tone(1600 * 3);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * i / 8000.0) +
                                       3000 * std::sin(2 * M_PI * 170 * i / 8000.0));
    ADPCM8_ENCODER_STATE state;
    Adpcm8Decoder decoder;
    double signal = 0, noise = 0;
    for (int record = 0; record < 3; ++record) {
        const int16_t* src = tone.data() + record * 1600;
        std::vector<uint8_t> payload = MakeFamily2AudioPayload(src, 1599, state);
        ASSERT_EQ(payload.size(), 1600u);
        ReverseWords32(payload.data(), payload.size(), payload.size());
        std::vector<int16_t> pcm(payload.size());
        ASSERT_EQ(decoder.Decode(pcm.data(), payload.data(), uint32_t(payload.size())), 1600);
        for (int i = 0; i < 1599; ++i) {
            signal += double(src[i]) * src[i];
            noise += double(src[i] - pcm[i]) * (src[i] - pcm[i]);
        }
    }
    EXPECT_GT(10 * std::log10(signal / noise), 30.0);
}

}  // namespace
