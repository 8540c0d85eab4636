// Plain MPEG-4 streams: pictures against libavcodec's decode, VOL size
// tracking and re-creation, waiting for an intra VOP, de-interlacing.
#include <gtest/gtest.h>

#include <cstring>

#include "app/video/kernels/kernels.h"
#include "platform/last_error.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/mpeg4_encode.h"

namespace {

std::vector<std::vector<uint8_t>> Encode(int w, int h, int frames, int gop = 100)
{
    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    o.width = w;
    o.height = h;
    o.gopSize = gop;
    EXPECT_TRUE(enc.Open(o));
    std::vector<std::vector<uint8_t>> packets(frames);
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(enc.Encode(MakePicture(w, h, i).data(), &packets[i]));
    return packets;
}

bool Decode(CMpeg4Decoder& d, std::vector<uint8_t>& out, const std::vector<uint8_t>& packet, uint32_t size[2],
            int hintW = 0, int hintH = 0)
{
    return d.DecodePlain(out.data(), size, packet.data(), packet.size(), hintW, hintH);
}

TEST(Plain, PicturesMatchLibavcodec)
{
    const auto packets = Encode(352, 288, 6);
    Mpeg4DecoderSet set;
    set.first().SetOutputFormat(2);
    RefDecoder ref;
    for (const auto& p : packets) {
        uint32_t size[2];
        ASSERT_TRUE(Decode(set.first(), set.out, p, size)) << GetLastError();
        EXPECT_EQ(size[0], 352u);
        EXPECT_EQ(size[1], 288u);
        RefPicture expected;
        ASSERT_TRUE(ref.Decode(p, &expected));
        ASSERT_EQ(0, std::memcmp(set.out.data(), expected.planar.data(), expected.planar.size()));
    }
}

// 576-line pictures are median-de-interlaced before conversion, 288-line
// ones are not.
TEST(Plain, ConversionsDeinterlaceOnlyFullHeightPictures)
{
    for (int h : {576, 288}) {
        const auto packets = Encode(704, h, 1);
        RefDecoder ref;
        RefPicture pic;
        ASSERT_TRUE(ref.Decode(packets[0], &pic));
        std::vector<uint8_t> luma(pic.planar.begin(), pic.planar.begin() + 704 * h);
        if (h == 576)
            MedianDeinterlace(luma.data(), 704, 704, h);
        const uint8_t* u = pic.planar.data() + 704 * h;
        const uint8_t* v = u + 704 * h / 4;
        for (int format : {0, 1}) {
            const int bpp = format == 0 ? 2 : 3;
            std::vector<uint8_t> expected(704 * h * bpp);
            (format == 0 ? ConvertToYuy2 : ConvertToBgr24)(expected.data(), 704 * bpp, luma.data(), u, v, 704, 352, 704, h);
            Mpeg4DecoderSet set;
            set.first().SetOutputFormat(format);
            uint32_t size[2];
            ASSERT_TRUE(Decode(set.first(), set.out, packets[0], size));
            EXPECT_EQ(0, std::memcmp(set.out.data(), expected.data(), expected.size())) << h << " " << format;
        }
    }
}

TEST(Plain, SynchronisationRules)
{
    const auto packets = Encode(352, 288, 4);
    const struct {
        const char* name;
        int forget;         // Resync argument before the frame, -1 none
        bool primed;        // decode frame 0 first
        int hintW, hintH;
        bool ok;
    } cases[] = {
        {"no VOL and no stored size", -1, false, 0, 0, false},
        {"stored size, no hints", -1, true, 0, 0, true},
        {"stored size, matching hints", -1, true, 352, 288, true},
        {"hint width differs", -1, true, 176, 0, false},
        {"hint height differs", -1, true, 0, 144, false},
        {"resync waits for an intra VOP", 0, true, 0, 0, false},
        {"resync forgetting the size", 1, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        Mpeg4DecoderSet set;
        uint32_t size[2];
        if (c.primed) {
            ASSERT_TRUE(Decode(set.first(), set.out, packets[0], size)) << c.name;
        }
        if (c.forget >= 0)
            set.first().Resync(c.forget == 1);
        EXPECT_EQ(Decode(set.first(), set.out, packets[1], size, c.hintW, c.hintH), c.ok) << c.name;
        EXPECT_EQ(GetLastError(), c.ok ? DECODE_OK : DECODE_OUT_OF_SYNC) << c.name;
        if (!c.ok) {
            EXPECT_EQ(size[0] + size[1], 0u) << c.name;
        }
    }
}

// Restart drops the stream: a P frame waits, and the next stream decodes as
// libavcodec decodes it alone, whatever size came before.
TEST(Plain, RestartStartsOverAsANewDecoder)
{
    const auto a = Encode(352, 288, 3);
    for (int w : {352, 176}) {
        const auto b = Encode(w, 144, 3);
        Mpeg4DecoderSet set;
        set.first().SetOutputFormat(2);
        uint32_t size[2];
        for (const auto& p : a)
            ASSERT_TRUE(Decode(set.first(), set.out, p, size));
        set.first().Restart();
        EXPECT_FALSE(Decode(set.first(), set.out, a[1], size));
        EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
        RefDecoder ref;
        for (const auto& p : b) {
            ASSERT_TRUE(Decode(set.first(), set.out, p, size)) << w << " " << GetLastError();
            RefPicture expected;
            ASSERT_TRUE(ref.Decode(p, &expected));
            ASSERT_EQ(0, std::memcmp(set.out.data(), expected.planar.data(), expected.planar.size())) << w;
        }
    }
}

TEST(Plain, NoVopIsOutOfSync)
{
    Mpeg4DecoderSet set;
    const std::vector<uint8_t> junk = {0, 0, 1, 0xB3, 1, 2, 3, 4};
    uint32_t size[2];
    EXPECT_FALSE(CMpeg4Decoder::HasVop(junk.data(), junk.size()));
    EXPECT_FALSE(Decode(set.first(), set.out, junk, size));
    EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
}

// A VOL announcing a new size re-creates the bridge decoder: the new
// stream's pictures equal libavcodec's decode of that stream alone.
TEST(Plain, NewVolSizeRecreatesTheBridge)
{
    const auto first = Encode(352, 288, 3);
    const auto second = Encode(176, 144, 3);
    Mpeg4DecoderSet set;
    set.first().SetOutputFormat(2);
    uint32_t size[2];
    for (const auto& p : first)
        ASSERT_TRUE(Decode(set.first(), set.out, p, size));
    RefDecoder ref;
    for (const auto& p : second) {
        ASSERT_TRUE(Decode(set.first(), set.out, p, size)) << GetLastError();
        EXPECT_EQ(size[0], 176u);
        EXPECT_EQ(size[1], 144u);
        RefPicture expected;
        ASSERT_TRUE(ref.Decode(p, &expected));
        ASSERT_EQ(0, std::memcmp(set.out.data(), expected.planar.data(), expected.planar.size()));
    }
}

TEST(Plain, PicturesThatDoNotFitAreRejected)
{
    // 348 is no multiple of 8; the conversions take steps of 8.
    const auto packets = Encode(348, 240, 1);
    Mpeg4DecoderSet set;
    uint32_t size[2];
    EXPECT_FALSE(Decode(set.first(), set.out, packets[0], size));
    EXPECT_EQ(GetLastError(), DECODE_MALFORMED);
}

// A VOL announcing a picture no buffer holds is refused before the bridge
// decodes: 5663 x 6004 would be 133,104 concealed macroblocks.
TEST(Plain, OversizedVolIsRefusedBeforeDecoding)
{
    Mpeg4DecoderSet set;
    uint32_t size[2];
    const auto fits = IntraVopWithVol(352, 288);
    ASSERT_TRUE(set.first().DecodePlain(set.out.data(), size, fits.data(), fits.size(), 0, 0)) << GetLastError();
    const int sizes[][2] = {{5663, 6004}, {2056, 1536}, {8191, 8191}};
    for (const auto& s : sizes) {
        const auto frame = IntraVopWithVol(s[0], s[1]);
        EXPECT_FALSE(set.first().DecodePlain(set.out.data(), size, frame.data(), frame.size(), 0, 0)) << s[0];
        EXPECT_EQ(GetLastError(), DECODE_MALFORMED) << s[0];
        EXPECT_EQ(size[0], 0u);
    }
    // A smaller capacity moves the limit with it.
    EXPECT_FALSE(set.first().DecodePlain(set.out.data(), size, fits.data(), fits.size(), 0, 0, 352 * 288 * 3 - 1));
    EXPECT_EQ(GetLastError(), DECODE_MALFORMED);
    ASSERT_TRUE(set.first().DecodePlain(set.out.data(), size, fits.data(), fits.size(), 0, 0)) << GetLastError();
    EXPECT_EQ(size[0], 352u);
}

TEST(Plain, IntraVopPredicate)
{
    const auto packets = Encode(176, 144, 2);
    EXPECT_TRUE(CMpeg4Decoder::IsIntraVop(packets[0].data(), packets[0].size()));
    EXPECT_FALSE(CMpeg4Decoder::IsIntraVop(packets[1].data(), packets[1].size()));
    EXPECT_TRUE(CMpeg4Decoder::HasVop(packets[1].data(), packets[1].size()));
}

}  // namespace
