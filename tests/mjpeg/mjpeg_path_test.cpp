// Codec 8 through DecodeVideoFrame: the packed size result, the stored size
// reported after a failure, the buffer chosen by the fallback flag, and an
// output buffer too small for the picture.
#include "app/video/decode_dispatch.h"
#include "app/video/mjpeg/mjpeg_path.h"
#include "platform/last_error.h"
#include "tests/mjpeg/jpeg_fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(MjpegPath, DispatchReportsTheStoredSize)
{
    CMjpegDecoder decoder;
    ASSERT_TRUE(decoder.Create());
    CMjpegDecodePath path(decoder);
    std::atomic<int> fallback{0};
    CVideoDecodeDispatch dispatch(&fallback);
    ASSERT_TRUE(dispatch.RegisterPath(8, &path));
    Bytes render(PICTURE_BUFFER_SIZE, 0), spare(PICTURE_BUFFER_SIZE, 0);

    const Bytes jpeg = EncodeAvJpeg(MakePattern(704, 480, Sampling::S420, 5), Sampling::S420);
    PICTURE_SIZE size;
    EXPECT_EQ(dispatch.DecodeVideoFrame(spare.data(), render.data(), jpeg.data(), jpeg.size(), 8, &size, 0, 0),
              (480u << 16) | 704u);
    EXPECT_EQ(size.width, 704u);
    EXPECT_EQ(size.height, 480u);
    EXPECT_EQ(Bytes(render.begin(), render.begin() + 704 * 480), DecodeAvJpeg(jpeg).y);

    const Bytes bad(100, 0x33);
    size = PICTURE_SIZE{};
    EXPECT_EQ(dispatch.DecodeVideoFrame(spare.data(), render.data(), bad.data(), bad.size(), 8, &size, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), DECODE_REJECTED);
    EXPECT_EQ(size.width, 704u);
    EXPECT_EQ(size.height, 480u);

    // The fallback flag sends the picture to the other buffer, in the
    // decoder's own format (Yuy2 here: Y0 U Y1 V).
    fallback = 1;
    path.SetFallbackFormat(false);
    EXPECT_EQ(decoder.OutputFormat(), CMjpegDecoder::FORMAT_YUY2);
    const Bytes small = EncodeAvJpeg(MakePattern(32, 16, Sampling::S420, 5), Sampling::S420);
    const PLANES_COPY ref = DecodeAvJpeg(small);
    EXPECT_EQ(dispatch.DecodeVideoFrame(spare.data(), render.data(), small.data(), small.size(), 8, &size, 0, 0),
              (16u << 16) | 32u);
    EXPECT_EQ(spare[0], ref.y[0]);
    EXPECT_EQ(spare[1], ref.u[0]);
    EXPECT_EQ(spare[2], ref.y[1]);
    EXPECT_EQ(spare[3], ref.v[0]);
}

TEST(MjpegPath, RefusesAPictureLargerThanTheBuffer)
{
    CMjpegDecoder decoder;
    ASSERT_TRUE(decoder.Create());
    CMjpegDecodePath path(decoder);
    const size_t capacity = 64 * 48 * 3 - 1;
    CVideoDecodeDispatch dispatch(nullptr, capacity);
    dispatch.RegisterPath(8, &path);
    Bytes render(capacity + 1, 0x5C);
    const Bytes jpeg = EncodeAvJpeg(MakePattern(64, 48, Sampling::S420, 1), Sampling::S420);
    PICTURE_SIZE size;
    EXPECT_EQ(dispatch.DecodeVideoFrame(nullptr, render.data(), jpeg.data(), jpeg.size(), 8, &size, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), DECODE_MALFORMED);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(render[0], 0x5C);
}

}  // namespace
