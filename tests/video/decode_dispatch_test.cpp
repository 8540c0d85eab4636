// Tests of DecodeVideoFrame: codec routing, the buffer choice by the fallback
// flag, and the rules for unknown codecs and missing decoders.
#include "app/video/decode_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/last_error.h"

namespace {

// A path that records its calls and answers with fixed values.
class CRecordingPath : public CVideoDecodePath {
public:
    uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) override {
        calls.push_back(request);
        EXPECT_EQ(size.width, 0u);
        EXPECT_EQ(size.height, 0u);
        if (request.out && request.outCapacity)
            request.out[0] = static_cast<uint8_t>(request.codec);
        size = reportSize;
        SetLastError(status);
        return result;
    }
    std::vector<VIDEO_FRAME_REQUEST> calls;
    PICTURE_SIZE reportSize{704, 480};
    uint32_t result = 1;
    int status = DECODE_OK;
};

struct DispatchFixture : ::testing::Test {
    std::atomic<int> fallbackFlag{0};
    CVideoDecodeDispatch dispatch{&fallbackFlag, 64};
    CRecordingPath h264, mpeg4, mjpeg;
    uint8_t fallbackBuf[64] = {};
    uint8_t renderBuf[64] = {};
    const uint8_t frame[4] = {0, 0, 1, 0xB6};

    void RegisterAll() {
        for (int id : {4, 5, 6})
            ASSERT_TRUE(dispatch.RegisterPath(id, &h264));
        ASSERT_TRUE(dispatch.RegisterPath(2, &mpeg4));
        ASSERT_TRUE(dispatch.RegisterPath(7, &mpeg4));
        ASSERT_TRUE(dispatch.RegisterPath(8, &mjpeg));
    }
    uint32_t Decode(int codec, PICTURE_SIZE* size) {
        return dispatch.DecodeVideoFrame(fallbackBuf, renderBuf, frame, sizeof frame, codec, size,
                                         352, 240);
    }
    size_t TotalCalls() const { return h264.calls.size() + mpeg4.calls.size() + mjpeg.calls.size(); }
};

TEST_F(DispatchFixture, UnknownCodecsTouchNoDecoder) {
    RegisterAll();
    for (int codec : {-1, 0, 1, 3, 9, 12, 13, 17, 100}) {
        SetLastError(1234);
        PICTURE_SIZE size{7, 7};
        EXPECT_EQ(Decode(codec, &size), 0u) << codec;
        EXPECT_EQ(size.width, 0u) << codec;
        EXPECT_EQ(size.height, 0u) << codec;
        EXPECT_EQ(GetLastError(), 1234) << codec;
        EXPECT_FALSE(dispatch.RegisterPath(codec, &h264)) << codec;
    }
    EXPECT_EQ(TotalCalls(), 0u);
}

TEST_F(DispatchFixture, VideoIdsWithoutPathReportNoDecoder) {
    for (int codec : {2, 4, 5, 6, 7, 8}) {
        SetLastError(0);
        PICTURE_SIZE size{7, 7};
        EXPECT_EQ(Decode(codec, &size), 0u) << codec;
        EXPECT_EQ(size.width, 0u);
        EXPECT_EQ(size.height, 0u);
        EXPECT_EQ(GetLastError(), DECODE_NO_DECODER) << codec;
    }
}

TEST_F(DispatchFixture, RoutesEachCodecToItsPathWithTheFrame) {
    RegisterAll();
    const struct { int codec; CRecordingPath* path; } cases[] = {
        {2, &mpeg4}, {4, &h264}, {5, &h264}, {6, &h264}, {7, &mpeg4}, {8, &mjpeg},
    };
    for (const auto& c : cases) {
        const size_t before = c.path->calls.size();
        PICTURE_SIZE size;
        EXPECT_EQ(Decode(c.codec, &size), 1u);
        ASSERT_EQ(c.path->calls.size(), before + 1) << c.codec;
        const VIDEO_FRAME_REQUEST& r = c.path->calls.back();
        EXPECT_EQ(r.codec, c.codec);
        EXPECT_EQ(r.data, frame);
        EXPECT_EQ(r.length, sizeof frame);
        EXPECT_EQ(r.hintWidth, 352);
        EXPECT_EQ(r.hintHeight, 240);
        EXPECT_EQ(r.outCapacity, 64u);
        EXPECT_EQ(size.width, 704u);
        EXPECT_EQ(size.height, 480u);
    }
    EXPECT_EQ(TotalCalls(), 6u);
}

TEST_F(DispatchFixture, FallbackFlagChoosesTheBufferPerFrame) {
    RegisterAll();
    PICTURE_SIZE size;
    Decode(8, &size);
    EXPECT_EQ(mjpeg.calls.back().out, renderBuf);
    EXPECT_FALSE(mjpeg.calls.back().fallback);
    EXPECT_EQ(renderBuf[0], 8);
    EXPECT_EQ(fallbackBuf[0], 0);

    fallbackFlag = 1;
    Decode(4, &size);
    EXPECT_EQ(h264.calls.back().out, fallbackBuf);
    EXPECT_TRUE(h264.calls.back().fallback);
    EXPECT_EQ(fallbackBuf[0], 4);

    fallbackFlag = 2;  // only 1 means fallback
    Decode(7, &size);
    EXPECT_EQ(mpeg4.calls.back().out, renderBuf);

    dispatch.SetRenderFallbackFlag(nullptr);
    fallbackFlag = 1;
    Decode(7, &size);
    EXPECT_EQ(mpeg4.calls.back().out, renderBuf);
}

TEST_F(DispatchFixture, PathResultStatusAndSizePassThrough) {
    RegisterAll();
    // A failed decode that still reports a stored size (multi-stream rule).
    mpeg4.result = 0;
    mpeg4.status = DECODE_OUT_OF_SYNC;
    mpeg4.reportSize = {704, 288};
    PICTURE_SIZE size;
    EXPECT_EQ(Decode(2, &size), 0u);
    EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
    EXPECT_EQ(size.width, 704u);
    EXPECT_EQ(size.height, 288u);
    // Motion JPEG's packed result.
    mjpeg.result = (480u << 16) | 704u;
    EXPECT_EQ(Decode(8, nullptr), (480u << 16) | 704u);
}

TEST_F(DispatchFixture, UnregisteringAPathRestoresNoDecoder) {
    RegisterAll();
    ASSERT_TRUE(dispatch.RegisterPath(8, nullptr));
    PICTURE_SIZE size;
    EXPECT_EQ(Decode(8, &size), 0u);
    EXPECT_EQ(GetLastError(), DECODE_NO_DECODER);
    EXPECT_TRUE(mjpeg.calls.empty());
    EXPECT_EQ(dispatch.PathFor(4), &h264);
    EXPECT_EQ(dispatch.PathFor(3), nullptr);
}

}  // namespace

namespace {

TEST(PictureBytes, PerFormat) {
    EXPECT_EQ(PictureBytes(PictureFormat::Planar420, 704, 576), 608256u);
    EXPECT_EQ(PictureBytes(PictureFormat::Yuy2, 704, 576), 811008u);
    EXPECT_EQ(PictureBytes(PictureFormat::Bgr24, 2048, 1536) + 1, PICTURE_BUFFER_SIZE);
    EXPECT_EQ(PictureBytes(PictureFormat::Bgr24, -2, 10), 0u);
}

}  // namespace
