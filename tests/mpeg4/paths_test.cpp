// The dispatch paths for codecs 2 and 7: sizes reported on failure, the
// VOP pre-check, and output buffers too small for the picture.
#include <gtest/gtest.h>

#include "app/video/mpeg4/mpeg4_paths.h"
#include "platform/last_error.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/mpeg4_encode.h"

namespace {

struct Paths {
    Mpeg4DecoderSet set;
    CMpeg4MultiStreamPath multi{set.first()};
    CMpeg4PlainPath plain{set.first()};
    CVideoDecodeDispatch dispatch;
    std::vector<uint8_t> fallback = std::vector<uint8_t>(PICTURE_BUFFER_SIZE);
    Paths()
    {
        dispatch.RegisterPath(2, &multi);
        dispatch.RegisterPath(7, &plain);
    }
    uint32_t Decode(int codec, const std::vector<uint8_t>& data, PICTURE_SIZE* size, int hw = 0, int hh = 0)
    {
        return dispatch.DecodeVideoFrame(fallback.data(), set.out.data(), data.data(), data.size(), codec, size, hw,
                                         hh);
    }
};

TEST(Mpeg4Paths, FailedMultiStreamFrameReportsTheStoredCompositeSize)
{
    Paths p;
    PICTURE_SIZE size;
    EXPECT_EQ(p.Decode(2, {0, 3, 0, 1}, &size), 0u);
    EXPECT_EQ(GetLastError(), DECODE_MALFORMED);
    EXPECT_EQ(size.width, 704u);
    EXPECT_EQ(size.height, 288u);
}

TEST(Mpeg4Paths, PlainPathNeedsAVop)
{
    Paths p;
    PICTURE_SIZE size{1, 1};
    SetLastError(1234);
    EXPECT_EQ(p.Decode(7, {0, 0, 1, 0xB3, 0, 0, 1, 0x20}, &size), 0u);
    EXPECT_EQ(size.width + size.height, 0u);
    EXPECT_EQ(GetLastError(), 1234) << "the decoder is not called";

    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    o.width = 176;
    o.height = 144;
    ASSERT_TRUE(enc.Open(o));
    std::vector<uint8_t> packet;
    ASSERT_TRUE(enc.Encode(MakePicture(176, 144, 0).data(), &packet));
    EXPECT_EQ(p.Decode(7, packet, &size, 176, 144), 1u);
    EXPECT_EQ(size.width, 176u);
    EXPECT_EQ(size.height, 144u);
}

TEST(Mpeg4Paths, OutputBuffersTooSmallAreRefused)
{
    Mpeg4DecoderSet set;
    CMpeg4MultiStreamPath multi(set.first());
    CMpeg4PlainPath plain(set.first());
    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    ASSERT_TRUE(enc.Open(o));
    std::vector<uint8_t> packet;
    ASSERT_TRUE(enc.Encode(MakePicture(352, 288, 0).data(), &packet));
    std::vector<uint8_t> small(352 * 288 * 2);
    VIDEO_FRAME_REQUEST r;
    r.codec = 7;
    r.data = packet.data();
    r.length = packet.size();
    r.out = small.data();
    r.outCapacity = small.size();
    PICTURE_SIZE size;
    EXPECT_EQ(plain.DecodeFrame(r, size), 0u);
    EXPECT_EQ(GetLastError(), DECODE_MALFORMED);
    r.codec = 2;
    EXPECT_EQ(multi.DecodeFrame(r, size), 0u);
    EXPECT_EQ(GetLastError(), DECODE_MALFORMED);
}

}  // namespace
