// The multi-stream form: composites of 1, 2 and 4 sub-streams against a
// reference built from libavcodec's decode of each sub-stream and the
// kernels, synchronisation by sequence numbers, and malformed frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/kernels/kernels.h"
#include "platform/last_error.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/mpeg4_multistream.h"

namespace {

constexpr int kPlanar = 2, kBgr24 = 1, kYuy2 = 0;

struct Layout {
    int count;
    int standard;
};

// The deblocking filter off or on, with the worker thread (the default) or
// all in line.
enum Deblocking { kOff, kOffWorker, kOnWorker, kOnInLine };

class MultiStream : public ::testing::TestWithParam<std::tuple<Layout, Deblocking>> {};

// Three frames (I, P, P): every composite equals the reference, with the
// deblocking filter on sub-streams 0 and 2 (the links' choice) or off.
TEST_P(MultiStream, CompositeMatchesReference)
{
    const auto [layout, mode] = GetParam();
    const bool deblock = mode == kOnWorker || mode == kOnInLine;
    CMultiStreamEncoder enc;
    ASSERT_TRUE(enc.Open(layout.standard, layout.count, 12, 5));
    const int h = enc.SubHeight();
    Mpeg4DecoderSet set;
    set.first().SetOutputFormat(kPlanar);
    set.first().SetDeblock(deblock ? 1 : 0);
    set.first().SetParallelDecode(mode == kOnWorker || mode == kOffWorker);
    std::vector<std::unique_ptr<RefSubStream>> refs;
    for (int i = 0; i < layout.count; ++i)
        refs.push_back(std::make_unique<RefSubStream>(h));

    for (int frame = 0; frame < 3; ++frame) {
        std::vector<uint8_t> coded;
        ASSERT_TRUE(enc.EncodeFrame(MakePicture(enc.Width(), enc.Height(), frame).data(), &coded));
        ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), coded.data(), coded.size(), set.work, true))
            << "status " << GetLastError();
        EXPECT_EQ(GetLastError(), 0);
        EXPECT_EQ(set.first().CompositeWidth(), enc.Width());
        EXPECT_EQ(set.first().CompositeHeight(), enc.Height());

        std::vector<RefPicture> subs(layout.count);
        std::vector<const RefPicture*> ptrs;
        for (int i = 0; i < layout.count; ++i) {
            subs[i] = refs[i]->Decode(enc.Records()[i].vop);
            if (deblock && i % 2 == 0) {
                uint8_t* y = subs[i].planar.data();
                DeblockPicture(y, y + 352 * h, y + 352 * h * 5 / 4, 352, h, subs[i].quants.data());
            }
            ptrs.push_back(&subs[i]);
        }
        const std::vector<uint8_t> expected = Compose(ptrs, h);
        ASSERT_EQ(0, std::memcmp(set.out.data(), expected.data(), expected.size())) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MultiStream,
                         ::testing::Combine(::testing::Values(Layout{1, 0}, Layout{1, 1}, Layout{2, 0},
                                                              Layout{2, 1}, Layout{4, 0}, Layout{4, 1}),
                                            ::testing::Values(kOff, kOffWorker, kOnWorker, kOnInLine)),
                         [](const ::testing::TestParamInfo<std::tuple<Layout, Deblocking>>& p) {
                             const Layout l = std::get<0>(p.param);
                             const Deblocking mode = std::get<1>(p.param);
                             return std::to_string(l.count) + (l.standard ? "Pal" : "Ntsc") +
                                    (mode == kOff        ? "PlainInLine"
                                     : mode == kOffWorker ? "Plain"
                                     : mode == kOnWorker  ? "Deblocked"
                                                          : "DeblockedInLine");
                         });

// The four-stream conversions run field by field: even output rows take the
// chroma of the even field, odd rows that of the odd field.
TEST(MultiStreamFormats, FourStreamConversionsAreFieldWise)
{
    CMultiStreamEncoder enc;
    ASSERT_TRUE(enc.Open(1, 4, 12, 5));
    std::vector<uint8_t> coded;
    ASSERT_TRUE(enc.EncodeFrame(MakePicture(704, 576, 0).data(), &coded));
    std::vector<uint8_t> planar, yuy2, bgr;
    for (int format : {kPlanar, kYuy2, kBgr24}) {
        Mpeg4DecoderSet set;
        set.first().SetOutputFormat(format);
        ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), coded.data(), coded.size(), set.work, true));
        std::vector<uint8_t>& dst = format == kPlanar ? planar : format == kYuy2 ? yuy2 : bgr;
        dst.assign(set.out.begin(), set.out.begin() + 704 * 576 * 3);
    }
    const uint8_t* y = planar.data();
    const uint8_t* u = y + 704 * 576;
    const uint8_t* v = u + 352 * 288;
    for (int row = 0; row < 576; ++row) {
        const int field = row & 1, j = row / 2;
        const int chromaRow = 2 * (j / 2) + field;
        // Two copies of the one row (strides 0), as the kernels take row pairs.
        std::vector<uint8_t> rowYuy2(704 * 2 * 2), rowBgr(704 * 3 * 2);
        ConvertToYuy2(rowYuy2.data(), 704 * 2, y + row * 704, u + chromaRow * 352, v + chromaRow * 352, 0, 0, 704, 2);
        ConvertToBgr24(rowBgr.data(), 704 * 3, y + row * 704, u + chromaRow * 352, v + chromaRow * 352, 0, 0, 704, 2);
        ASSERT_EQ(0, std::memcmp(yuy2.data() + row * 704 * 2, rowYuy2.data(), 704 * 2)) << "row " << row;
        ASSERT_EQ(0, std::memcmp(bgr.data() + row * 704 * 3, rowBgr.data(), 704 * 3)) << "row " << row;
    }
}

// Frames 0 (key) and 1 (predicted) of a four-stream PAL clip, decoded on a
// fresh set; frame 1's records may be edited before packing.
struct TwoFrames {
    CMultiStreamEncoder enc;
    std::vector<uint8_t> key;
    SUBSTREAM_RECORD next[4];
    explicit TwoFrames(int standard = 1)
    {
        EXPECT_TRUE(enc.Open(standard, 4, 12, 5));
        EXPECT_TRUE(enc.EncodeFrame(MakePicture(704, 2 * enc.SubHeight(), 0).data(), &key));
        std::vector<uint8_t> unused;
        EXPECT_TRUE(enc.EncodeFrame(MakePicture(704, 2 * enc.SubHeight(), 1).data(), &unused));
        for (int i = 0; i < 4; ++i)
            next[i] = enc.Records()[i];
    }
    std::vector<uint8_t> Next(int typedCount = 4) const
    {
        return PackMultiStreamFrame(key[0], 2, 1, typedCount, next, 4);
    }
};

TEST(MultiStreamSync, OutOfSyncThirdSubStreamGivesTheFirstFieldOnly)
{
    TwoFrames clip;
    clip.next[2].reference ^= 0x55;
    const std::vector<uint8_t> frame = clip.Next();
    Mpeg4DecoderSet set;
    set.first().SetOutputFormat(kPlanar);
    set.first().SetDeblock(0);
    ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), clip.key.data(), clip.key.size(), set.work, true));
    ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true));
    EXPECT_EQ(set.first().CompositeWidth(), 704);
    EXPECT_EQ(set.first().CompositeHeight(), 288);

    RefSubStream r0(288), r1(288);
    std::vector<uint8_t> keyVops[2];
    {
        CMultiStreamEncoder again;  // the same encoder run gives the same key VOPs
        ASSERT_TRUE(again.Open(1, 4, 12, 5));
        std::vector<uint8_t> unused;
        ASSERT_TRUE(again.EncodeFrame(MakePicture(704, 576, 0).data(), &unused));
        keyVops[0] = again.Records()[0].vop;
        keyVops[1] = again.Records()[1].vop;
    }
    r0.Decode(keyVops[0]);
    r1.Decode(keyVops[1]);
    RefPicture s0 = r0.Decode(clip.next[0].vop), s1 = r1.Decode(clip.next[1].vop);
    const std::vector<uint8_t> expected = Compose({&s0, &s1}, 288);
    EXPECT_EQ(0, std::memcmp(set.out.data(), expected.data(), expected.size()));
}

TEST(MultiStreamSync, SequenceRules)
{
    {
        SCOPED_TRACE("a predicted first sub-stream with a wrong reference fails with -3");
        TwoFrames clip;
        clip.next[0].reference ^= 1;
        const std::vector<uint8_t> frame = clip.Next();
        Mpeg4DecoderSet set;
        ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), clip.key.data(), clip.key.size(), set.work, true));
        EXPECT_FALSE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true));
        EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
    }
    {
        SCOPED_TRACE("sub-streams beyond the typed count are type 0: no reference check");
        TwoFrames clip;
        for (int i = 1; i < 4; ++i)
            clip.next[i].reference ^= 1;
        const std::vector<uint8_t> frame = clip.Next(1);
        Mpeg4DecoderSet set;
        ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), clip.key.data(), clip.key.size(), set.work, true));
        EXPECT_TRUE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true));
        EXPECT_EQ(set.first().CompositeHeight(), 576);
    }
    {
        SCOPED_TRACE("a predicted frame before any key frame is out of sync");
        TwoFrames clip;
        const std::vector<uint8_t> frame = clip.Next();
        Mpeg4DecoderSet set;
        EXPECT_FALSE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true));
        EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
        EXPECT_EQ(set.first().CompositeWidth(), 704);
        EXPECT_EQ(set.first().CompositeHeight(), 288);
    }
}

// A damaged clip decodes the same with the worker thread as in line, frame
// by frame: statuses, sizes and pictures. A record that fails its checks
// stops the frame there, and the sub-streams before it still decode.
TEST(MultiStreamSync, DamagedClipDecodesAsInLine)
{
    CMultiStreamEncoder enc;
    ASSERT_TRUE(enc.Open(1, 4, 4, 5));
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 9; ++f) {
        std::vector<uint8_t> frame;
        ASSERT_TRUE(enc.EncodeFrame(MakePicture(704, 576, f).data(), &frame));
        SUBSTREAM_RECORD r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = enc.Records()[i];
        if (f == 2) {
            r[1].reference ^= 1;  // sub-stream 1 loses its reference until the key frame
            frame = PackMultiStreamFrame(1, 2, 1, 4, r, 4);
        } else if (f == 4) {
            r[0].vop.resize(5);  // sub-stream 0's key VOP too short: the frame fails
            frame = PackMultiStreamFrame(1, 2, 1, 4, r, 4);
        } else if (f == 5) {
            frame.resize(frame.size() - r[3].vop.size() - 4);  // sub-stream 3's record cut
        } else if (f == 7) {
            r[2].vop.resize(r[2].vop.size() / 2);  // a VOP cut short
            frame = PackMultiStreamFrame(1, 2, 1, 1, r, 4);
        }
        frames.push_back(frame);
    }
    Mpeg4DecoderSet inLine, parallel;
    inLine.first().SetParallelDecode(false);
    parallel.first().SetParallelDecode(true);
    for (Mpeg4DecoderSet* set : {&inLine, &parallel})
        set->first().SetOutputFormat(kPlanar);
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const bool a = inLine.first().DecodeMultiStream(inLine.out.data(), frames[f].data(), frames[f].size(),
                                                        inLine.work, true);
        const int statusA = GetLastError();
        const bool b = parallel.first().DecodeMultiStream(parallel.out.data(), frames[f].data(), frames[f].size(),
                                                          parallel.work, true);
        ASSERT_EQ(a, b);
        ASSERT_EQ(statusA, GetLastError());
        if (f == 4) {
            EXPECT_FALSE(a);
        }
        ASSERT_EQ(inLine.first().CompositeHeight(), parallel.first().CompositeHeight());
        ASSERT_EQ(0, std::memcmp(inLine.out.data(), parallel.out.data(), PICTURE_BUFFER_SIZE));
    }
}

// Restarted decoders forget the reference: the predicted frame waits, and
// the key frame then gives the same composite as a new set.
TEST(MultiStreamSync, RestartedSetDecodesAsANewSet)
{
    TwoFrames clip;
    const std::vector<uint8_t> frame = clip.Next();
    Mpeg4DecoderSet fresh;
    ASSERT_TRUE(fresh.first().DecodeMultiStream(fresh.out.data(), clip.key.data(), clip.key.size(), fresh.work, true));
    Mpeg4DecoderSet set;
    ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), clip.key.data(), clip.key.size(), set.work, true));
    ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true));
    for (CMpeg4Decoder& d : set.d)
        d.Restart();
    EXPECT_FALSE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true));
    EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
    ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), clip.key.data(), clip.key.size(), set.work, true));
    EXPECT_EQ(0, std::memcmp(set.out.data(), fresh.out.data(), PICTURE_BUFFER_SIZE));
}

// After a plain-stream frame the standard is 2 again; a PAL frame whose
// standard byte is 2 must still find its codec set up with the template.
TEST(MultiStreamSync, StandardTwoAfterPlainFrameReinitialises)
{
    TwoFrames clip;
    std::vector<uint8_t> key = clip.key;
    key[0] = 2;
    Mpeg4DecoderSet set;
    ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), key.data(), key.size(), set.work, true));
    CMpeg4StreamEncoder plain;
    MPEG4_ENCODE_OPTIONS o;
    o.width = 176;
    o.height = 144;
    ASSERT_TRUE(plain.Open(o));
    std::vector<uint8_t> packet;
    ASSERT_TRUE(plain.Encode(MakePicture(176, 144, 0).data(), &packet));
    uint32_t size[2];
    ASSERT_TRUE(set.first().DecodePlain(set.out.data(), size, packet.data(), packet.size(), 0, 0));
    EXPECT_TRUE(set.first().DecodeMultiStream(set.out.data(), key.data(), key.size(), set.work, true))
        << GetLastError();
    EXPECT_EQ(set.first().CompositeHeight(), 576);
}

TEST(MultiStreamErrors, MalformedFramesFailWithMinusTwo)
{
    TwoFrames clip;
    const std::vector<uint8_t>& good = clip.key;
    auto with = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[offset] = value;
        return f;
    };
    const uint32_t firstLength = good[4] | (good[5] << 8) | (good[6] << 16);
    const size_t second = (4 + 8 + firstLength + 3) & ~3u;
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
    } cases[] = {
        {"shorter than 4 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
        {"standard byte 3", with(0, 3)},
        {"n = 3", with(1, 3)},
        {"L = 0", [&] { auto f = good; std::memset(f.data() + 4, 0, 4); return f; }()},
        {"L past the end", with(7, 0x40)},
        {"first record only", std::vector<uint8_t>(good.begin(), good.begin() + second)},
        {"record header cut", std::vector<uint8_t>(good.begin(), good.begin() + second + 8)},
        {"record with a VOL of another size", [] {
             SUBSTREAM_RECORD r;
             r.vop = IntraVopWithVol(5663, 6004);
             return PackMultiStreamFrame(1, 0, 0, 1, &r, 1);
         }()},
    };
    for (const auto& c : cases) {
        Mpeg4DecoderSet set;
        EXPECT_FALSE(set.first().DecodeMultiStream(set.out.data(), c.frame.data(), c.frame.size(), set.work, true))
            << c.name;
        EXPECT_EQ(GetLastError(), DECODE_MALFORMED) << c.name;
    }
}

TEST(MultiStreamErrors, FrameTypePredicate)
{
    const uint8_t frame[4] = {1, 2, 1, 4};
    EXPECT_EQ(CMpeg4Decoder::MultiStreamFrameType(frame, 4), 1);
    const uint8_t bad[4] = {1, 2, 4, 4};
    EXPECT_EQ(CMpeg4Decoder::MultiStreamFrameType(bad, 4), -1);
    EXPECT_EQ(CMpeg4Decoder::MultiStreamFrameType(frame, 3), -1);
}

TEST(MultiStreamLinks, HighBandsAreNotDeblocked)
{
    Mpeg4DecoderSet set;
    EXPECT_EQ(set.d[0].Deblock(), 1);
    EXPECT_EQ(set.d[1].Deblock(), 0);
    EXPECT_EQ(set.d[2].Deblock(), 1);
    EXPECT_EQ(set.d[3].Deblock(), 0);
}

}  // namespace
