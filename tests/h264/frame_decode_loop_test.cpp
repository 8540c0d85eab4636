// The frame decode loop and the H.264 dispatch path on hand-made records:
// codec choice, stuffing switch, key-frame gating, the slice pre-check.
#include "app/walk/frame_decode_loop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/last_error.h"
#include "tests/h264/h264_test_streams.h"

namespace {

struct Record {
    FRAME_RECORD r;
    std::vector<uint8_t> payload;
};

Record MakeRecord(int family, const std::vector<uint8_t>& payload, const char* name = "",
                  int codedLength = -1)
{
    Record rec;
    rec.payload = payload;
    rec.r.family = family;
    std::memcpy(rec.r.header.codecName, name, strnlen(name, 8));
    rec.r.payloadLength = static_cast<uint32_t>(payload.size());
    rec.r.header.codedLength = codedLength < 0 ? rec.r.payloadLength : static_cast<uint32_t>(codedLength);
    rec.r.payload = rec.payload.data();
    return rec;
}

TEST(FrameDecodeLoop, GatingCodecsAndStuffing)
{
    StreamOptions o;
    o.frames = 8;
    o.gop = 3;  // IDR at 0, 3, 6
    auto units = EncodeH264(o);
    auto refs = ReferenceDecode(units);
    CFrameDecodeLoop loop(PictureFormat::Planar420);

    auto decodes = [&](const Record& rec, size_t refIndex) {
        ASSERT_EQ(loop.DecodeRecord(rec.r), FrameOutcome::Decoded);
        ASSERT_EQ(loop.PictureSize(), refs[refIndex].planar.size());
        EXPECT_EQ(0, std::memcmp(loop.Picture(), refs[refIndex].planar.data(), loop.PictureSize()));
    };
    // Delta frames before the first key frame wait.
    EXPECT_EQ(loop.DecodeRecord(MakeRecord(5, units[1]).r), FrameOutcome::Waiting);
    EXPECT_EQ(loop.DecodeRecord(MakeRecord(5, units[2]).r), FrameOutcome::Waiting);
    // "H264" by name in a family-4 clip: plain Annex B, not the length header.
    decodes(MakeRecord(4, units[3], "H264"), 3);
    // Family 4 with its length header and padding beyond the coded length.
    auto framed = WithLengthHeader(units[4], 0);
    auto padded = framed;
    padded.resize(padded.size() + 100, 0xAB);
    decodes(MakeRecord(4, padded, "", static_cast<int>(framed.size())), 4);
    // A codec nobody decodes fails and makes the loop wait again.
    EXPECT_EQ(loop.DecodeRecord(MakeRecord(5, units[5], "MJPEG").r), FrameOutcome::Failed);
    EXPECT_EQ(loop.DecodeRecord(MakeRecord(5, units[5]).r), FrameOutcome::Waiting);
    // A coded length past the payload reads the zeros after it.
    auto cut = MakeRecord(5, units[6], "", static_cast<int>(units[6].size() + 64));
    decodes(cut, 6);
    decodes(MakeRecord(5, units[7]), 7);
}

TEST(H264DecodePath, SlicePreCheckAndStuffing)
{
    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Create());
    decoder.SetOutputFormat(CH264Decoder::kPlanar420);
    CVideoDecodeDispatch dispatch(nullptr);
    CH264DecodePath path(decoder);
    path.RegisterWith(dispatch);
    std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);

    auto units = EncodeH264(StreamOptions{});
    PICTURE_SIZE size;
    // Codec 4 switches the stuffing on and decodes the framed IDR.
    auto framed = WithLengthHeader(units[0]);
    EXPECT_EQ(dispatch.DecodeVideoFrame(nullptr, out.data(), framed.data(), framed.size(), 4, &size, 0, 0), 1u);
    EXPECT_EQ(decoder.GetStuffing(), 1);
    EXPECT_EQ(size.width, 352u);
    // Codec 5 without a slice: 0, size 0, and the decoder is not asked (the
    // status of the last decode stays).
    SetLastError(12345);
    const std::vector<uint8_t> sei = {0, 0, 1, 0x06, 0x05, 0x01, 0x00, 0x80};
    EXPECT_EQ(dispatch.DecodeVideoFrame(nullptr, out.data(), sei.data(), sei.size(), 5, &size, 0, 0), 0u);
    EXPECT_EQ(decoder.GetStuffing(), 0);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(GetLastError(), 12345);
    // Codec 6 decodes the next delta frame in sync.
    EXPECT_EQ(dispatch.DecodeVideoFrame(nullptr, out.data(), units[1].data(), units[1].size(), 6, &size, 0, 0), 1u);
    EXPECT_EQ(size.height, 240u);
    // A failed key frame, then a delta frame: -3 and no picture.
    auto broken = units[0];
    broken.resize(broken.size() / 2);
    EXPECT_EQ(dispatch.DecodeVideoFrame(nullptr, out.data(), broken.data(), broken.size(), 5, &size, 0, 0), 0u);
    EXPECT_EQ(dispatch.DecodeVideoFrame(nullptr, out.data(), units[2].data(), units[2].size(), 5, &size, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
    EXPECT_EQ(size.width, 0u);
}

}  // namespace
