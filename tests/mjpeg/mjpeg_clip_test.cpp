// "MJPEG" export clips from the clip writer: every video record is named
// MJPEG, is a key frame, and decodes through CMjpegDecoder to libavcodec's
// picture (4:2:0) or its row-averaged form (4:2:2).
#include "app/clipfiles/codec_id.h"
#include "app/video/mjpeg/mjpeg_decoder.h"
#include "tests/mjpeg/jpeg_fixtures.h"
#include "tools/clipwriter/clip_maker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

Bytes ReadAt(const std::string& path, uint64_t offset, size_t n)
{
    Bytes b(n);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    const bool ok = std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(b.data(), 1, n, f) == n;
    std::fclose(f);
    return ok ? b : Bytes{};
}

TEST(MjpegClip, WriterFramesDecode)
{
    for (int sampling : {420, 422}) {
        const std::string path = ::testing::TempDir() + "mjpeg_" + std::to_string(getpid()) + "_" +
                                 std::to_string(sampling) + ".exp";
        CLIP_OPTIONS options;
        options.file.model = "QM2070";
        options.width = 96;
        options.height = 64;
        options.frames = 4;
        options.mjpeg = sampling;
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(path, options, &res)) << res.error;
        ASSERT_EQ(res.videoFrames, 4);
        EXPECT_EQ(res.keyFrames, 4);

        CMjpegDecoder decoder;
        ASSERT_TRUE(decoder.Create());
        Bytes out(PICTURE_BUFFER_SIZE);
        for (const WRITTEN_RECORD& r : res.records) {
            if (r.type != 1)
                continue;
            const Bytes header = ReadAt(path, r.headerOffset, 64);
            ASSERT_EQ(header.size(), 64u);
            EXPECT_EQ(CodecIdFromName(reinterpret_cast<const char*>(header.data() + 48)), CODEC_MJPEG);
            const Bytes jpeg = ReadAt(path, r.payloadOffset, r.payloadLength);
            const PLANES_COPY ref = DecodeAvJpeg(jpeg);
            EXPECT_EQ(ref.chromaHeight, sampling == 420 ? 32 : 64);
            ASSERT_EQ(decoder.Decode(out.data(), jpeg.data(), int(jpeg.size())), (64 << 16) | 96);
            EXPECT_TRUE(Bytes(out.begin(), out.begin() + 96 * 64) == ref.y);
            const uint8_t* u = out.data() + 96 * 64;
            const int rowPair = sampling == 420 ? 1 : 2;
            EXPECT_EQ(u[48 + 5], (ref.u[size_t(rowPair) * 48 + 5] + ref.u[size_t(2 * rowPair - 1) * 48 + 5] + 1) >> 1);
        }
        std::remove(path.c_str());
    }
}

TEST(MjpegClip, NeedsSixtyFourByteHeaders)
{
    CLIP_OPTIONS options;
    options.file.model = "KVRT900";
    options.mjpeg = 420;
    options.frames = 1;
    CLIP_RESULT res;
    EXPECT_FALSE(MakeExportClip(::testing::TempDir() + "mjpeg_48.exp", options, &res));
    EXPECT_NE(res.error.find("64-byte"), std::string::npos);
}

}  // namespace
