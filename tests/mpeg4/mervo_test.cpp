// The mervo bridge against libavcodec's own decode of the same stream:
// pictures, quantisers, results, and the S-VOP reference roll-back.
#include <gtest/gtest.h>

#include <cstring>

#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "libs/mervo/mervo.h"
#include "platform/last_error.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/mpeg4_encode.h"
#include "tools/clipwriter/mpeg4_multistream.h"

extern "C" {
#include <libavutil/cpu.h>
}

namespace {

std::vector<std::vector<uint8_t>> EncodePlain(int w, int h, int frames, int qscale = 4)
{
    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    o.width = w;
    o.height = h;
    o.qscale = qscale;
    o.gopSize = 100;
    EXPECT_TRUE(enc.Open(o));
    std::vector<std::vector<uint8_t>> packets(frames);
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(enc.Encode(MakePicture(w, h, i).data(), &packets[i]));
    return packets;
}

struct Bridge {
    MERVO_DECODER* d = ffmpeg4_create_decoder();
    ~Bridge() { ffmpeg4_delete_decoder(d); }
};

TEST(Mervo, PicturesAndQuantisersMatchLibavcodec)
{
    const auto packets = EncodePlain(352, 288, 8, 6);
    Bridge bridge;
    ASSERT_NE(bridge.d, nullptr);
    RefDecoder ref;
    for (size_t i = 0; i < packets.size(); ++i) {
        PICTURE_PLANES pic;
        ASSERT_EQ(ffmpeg4_decode_frame(bridge.d, &pic, packets[i].data(), static_cast<int>(packets[i].size())), 1);
        RefPicture expected;
        ASSERT_TRUE(ref.Decode(packets[i], &expected));
        EXPECT_EQ(pic.width, 352);
        EXPECT_EQ(pic.height, 288);
        EXPECT_EQ(PackPicturePlanes(pic), expected.planar) << "frame " << i;
        const uint8_t* q = ffmpeg4_get_quants(bridge.d);
        for (int mb = 0; mb < 22 * 18; ++mb)
            ASSERT_EQ(q[mb], 6) << "frame " << i << " macroblock " << mb;
    }
}

TEST(Mervo, ResultsForHeadersAndBadCalls)
{
    Bridge bridge;
    PICTURE_PLANES pic;
    std::vector<uint8_t> vol(VOL_TEMPLATE_SIZE);
    BuildVolTemplate(vol.data(), 352, 288);
    EXPECT_EQ(ffmpeg4_decode_frame(bridge.d, &pic, vol.data(), static_cast<int>(vol.size())), 0);
    EXPECT_EQ(ffmpeg4_decode_frame(bridge.d, &pic, vol.data(), 0), -1);
    EXPECT_EQ(ffmpeg4_decode_frame(bridge.d, &pic, nullptr, 4), -1);
    EXPECT_EQ(ffmpeg4_decode_frame(nullptr, &pic, vol.data(), 4), -1);
    EXPECT_EQ(ffmpeg4_get_quants(nullptr), nullptr);
    // libavcodec sets up no picture larger than a picture buffer holds.
    Bridge fresh;
    const auto huge = IntraVopWithVol(5663, 6004);
    EXPECT_LT(ffmpeg4_decode_frame(fresh.d, &pic, huge.data(), static_cast<int>(huge.size())), 1);
    EXPECT_EQ(ffmpeg4_workaround(bridge.d, 1), 1);
    ffmpeg4_delete_decoder(nullptr);
}

// The bridge hands on libavutil's flags unchanged on every CPU; on x86-64,
// whose baseline has MMX and SSE2, both bits are set.
TEST(Mervo, CpuFlagsAreLibavutils)
{
    const int flags = ffmpeg4_mm_support();
    EXPECT_EQ(flags, av_get_cpu_flags());
#if defined(__x86_64__)
    EXPECT_EQ(flags & 0x11, 0x11);
#endif
}

// On a processor that reports no SIMD flags at all the decoders start and
// decode the pictures libavcodec gives there: multi-stream and plain.
TEST(Mervo, DecodersStartWithoutCpuFlags)
{
    av_force_cpu_flags(0);
    ASSERT_EQ(ffmpeg4_mm_support(), 0);
    CMultiStreamEncoder ms;
    ASSERT_TRUE(ms.Open(0, 1, 12, 5));
    const std::vector<std::vector<uint8_t>> plain = EncodePlain(176, 144, 3);
    Mpeg4DecoderSet set;
    set.first().SetOutputFormat(2);
    set.first().SetDeblock(0);
    CMpeg4Decoder second;
    SetLastError(DECODE_NO_DECODER);
    EXPECT_TRUE(second.Create());
    EXPECT_EQ(GetLastError(), DECODE_OK);
    second.SetOutputFormat(2);
    RefSubStream subRef(240);
    RefDecoder plainRef;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> frame;
        ASSERT_TRUE(ms.EncodeFrame(MakePicture(352, 240, i).data(), &frame));
        ASSERT_TRUE(set.first().DecodeMultiStream(set.out.data(), frame.data(), frame.size(), set.work, true))
            << GetLastError();
        const RefPicture sub = subRef.Decode(ms.Records()[0].vop);
        EXPECT_EQ(0, std::memcmp(set.out.data(), sub.planar.data(), sub.planar.size())) << "frame " << i;

        uint32_t size[2];
        std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
        ASSERT_TRUE(second.DecodePlain(out.data(), size, plain[i].data(), plain[i].size(), 0, 0)) << GetLastError();
        RefPicture expected;
        ASSERT_TRUE(plainRef.Decode(plain[i], &expected));
        EXPECT_EQ(0, std::memcmp(out.data(), expected.planar.data(), expected.planar.size())) << "frame " << i;
    }
    av_force_cpu_flags(-1);
}

// An S-VOP decodes as a P-VOP, and the next P-VOP predicts from the picture
// before it.
TEST(Mervo, SVopIsShownButNotPredictedFrom)
{
    auto packets = EncodePlain(176, 144, 3);
    std::vector<uint8_t> svop = packets[1];
    size_t pos = 0;
    for (size_t i = 0; i + 4 < svop.size(); ++i)
        if (svop[i] == 0 && svop[i + 1] == 0 && svop[i + 2] == 1 && svop[i + 3] == 0xB6)
            pos = i + 4;
    ASSERT_GT(pos, 0u);
    ASSERT_EQ(svop[pos] >> 6, 1);
    svop[pos] |= 0xC0;
    const std::vector<uint8_t> svopCopy = svop;

    Bridge bridge;
    PICTURE_PLANES pic;
    std::vector<uint8_t> got[3];
    const std::vector<uint8_t>* sent[3] = {&packets[0], &svop, &packets[2]};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ffmpeg4_decode_frame(bridge.d, &pic, sent[i]->data(), static_cast<int>(sent[i]->size())), 1);
        got[i] = PackPicturePlanes(pic);
    }
    EXPECT_EQ(svop, svopCopy) << "the caller's buffer is left as it was";

    RefDecoder asP;
    RefPicture r0, r1, r2;
    ASSERT_TRUE(asP.Decode(packets[0], &r0));
    ASSERT_TRUE(asP.Decode(packets[1], &r1));
    EXPECT_EQ(got[1], r1.planar);
    RefDecoder skipping;
    ASSERT_TRUE(skipping.Decode(packets[0], &r0));
    ASSERT_TRUE(skipping.Decode(packets[2], &r2));
    EXPECT_EQ(got[2], r2.planar);
}

}  // namespace
