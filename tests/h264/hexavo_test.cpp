// The hexavo bridge: one picture per frame with the slice's frame_num, the
// stuffing flag, and no picture (never a crash) for parameter sets, garbage
// or a null handle.
#include "libs/hexavo/hexavo.h"

#include <gtest/gtest.h>

#include "tests/h264/h264_test_streams.h"

namespace {

TEST(Hexavo, FrameNumFollowsSliceHeaders)
{
    StreamOptions o;
    o.frames = 7;
    o.gop = 3;
    auto units = EncodeH264(o);
    HEXAVO_HANDLE d = hexavo_create_decoder();
    ASSERT_NE(d, nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
        PICTURE_PLANES p;
        ASSERT_GT(hexavo_decode_frame(d, &p, units[i].data(), static_cast<int>(units[i].size())), 0) << i;
        EXPECT_EQ(p.width, 352);
        EXPECT_EQ(p.height, 240);
        EXPECT_GE(p.strideY, 352);
        EXPECT_GE(p.strideU, 176);
        EXPECT_EQ(p.frameNum, static_cast<int>(i % 3)) << i;
    }
    hexavo_delete_decoder(d);
}

// The stuffing flag only records which framing the caller strips (the caller
// removes the length header itself): it is kept as 0 or 1, and decoding is
// identical either way, each picture libavcodec's own.
TEST(Hexavo, StuffingFlagIsKeptAndDecodingIsIdenticalEitherWay)
{
    StreamOptions o;
    o.frames = 4;
    o.gop = 2;
    const auto units = EncodeH264(o);
    const std::vector<RefPicture> refs = ReferenceDecode(units);
    ASSERT_EQ(refs.size(), units.size());
    for (int flag : {0, 1, 7}) {
        HEXAVO_HANDLE d = hexavo_create_decoder();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(hexavo_get_stuffing(d), 1) << "plain Annex B by default";
        hexavo_set_stuffing(d, flag);
        EXPECT_EQ(hexavo_get_stuffing(d), flag ? 1 : 0);
        for (size_t i = 0; i < units.size(); ++i) {
            PICTURE_PLANES p;
            ASSERT_GT(hexavo_decode_frame(d, &p, units[i].data(), static_cast<int>(units[i].size())), 0)
                << "flag " << flag << " frame " << i;
            EXPECT_EQ(PackPicturePlanes(p), refs[i].planar) << "flag " << flag << " frame " << i;
        }
        hexavo_delete_decoder(d);
    }
    hexavo_set_stuffing(nullptr, 1);
    EXPECT_EQ(hexavo_get_stuffing(nullptr), 0);
}

TEST(Hexavo, NoPictureWithoutSlices)
{
    auto units = EncodeH264(StreamOptions{});
    HEXAVO_HANDLE d = hexavo_create_decoder();
    PICTURE_PLANES p;
    // The parameter sets alone: cut the first frame before its IDR slice.
    size_t idr = 0;
    for (size_t i = 0; i + 3 < units[0].size(); ++i) {
        if (units[0][i] == 0 && units[0][i + 1] == 0 && units[0][i + 2] == 1 && (units[0][i + 3] & 0x1F) == 5) {
            idr = i;
            break;
        }
    }
    ASSERT_GT(idr, 0u);
    EXPECT_EQ(hexavo_decode_frame(d, &p, units[0].data(), static_cast<int>(idr)), 0);
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    EXPECT_LE(hexavo_decode_frame(d, &p, garbage.data(), static_cast<int>(garbage.size())), 0);
    EXPECT_LT(hexavo_decode_frame(d, &p, nullptr, 10), 0);
    EXPECT_LT(hexavo_decode_frame(nullptr, &p, garbage.data(), 10), 0);
    hexavo_delete_decoder(d);
    hexavo_delete_decoder(nullptr);
}

}  // namespace
