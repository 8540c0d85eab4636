// End to end: family-2 and "MPEG4" export clips from the clip writer, read
// back with the export reader, prepared as the export step prepares them and
// decoded through the dispatch paths for codecs 2 and 7.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/clipfiles/codec_id.h"
#include "app/video/mpeg4/mpeg4_decoders.h"
#include "app/walk/clip_walk.h"
#include "platform/last_error.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/clip_maker.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

double LumaPsnr(const uint8_t* a, const uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / sum);
}

struct ClipCase {
    const char* model;
    bool mpeg4;
    int width, height;
};

class Mpeg4Clips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Mpeg4Clips, DecodeToTheSourcePictures)
{
    const ClipCase c = GetParam();
    char path[] = "/tmp/qv_mpeg4_clipXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    CLIP_OPTIONS options;
    options.file.model = c.model;
    options.width = c.width;
    options.height = c.height;
    options.frames = 6;
    options.gop = 3;
    options.audio = true;
    options.named = options.mpeg4 = c.mpeg4;
    CLIP_RESULT made;
    ASSERT_TRUE(MakeExportClip(path, options, &made)) << made.error;

    CMpeg4Decoders decoders;
    decoders.SetOutputFormat(2);
    CVideoDecodeDispatch dispatch;
    decoders.RegisterWith(dispatch);
    std::vector<uint8_t> payload(PICTURE_BUFFER_SIZE), fallback(PICTURE_BUFFER_SIZE),
        render(PICTURE_BUFFER_SIZE);
    const int fps = c.height == 288 || c.height == 576 ? 25 : 30;
    int decoded = 0;
    int audio = 0;

    CClipWalker walker;
    const bool walked = walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            const int named = CodecIdFromName(r.header.codecName);
            const int codec = named > 0 ? named : r.family;
            std::memset(payload.data(), 0, payload.size());
            std::memcpy(payload.data(), r.payload, r.payloadLength);
            const PREPARED_FRAME f = decoders.Prepare(codec, r.header, payload.data(), r.header.codedLength);
            EXPECT_EQ(f.key, r.header.kind == FRAME_KEY) << "frame " << decoded;
            PICTURE_SIZE size;
            ASSERT_EQ(dispatch.DecodeVideoFrame(fallback.data(), render.data(), f.data, f.length, codec, &size,
                                                f.hintWidth, f.hintHeight),
                      1u)
                << "frame " << decoded << " status " << GetLastError();
            EXPECT_EQ(size.width, uint32_t(c.width));
            EXPECT_EQ(size.height, uint32_t(c.height));
            PlanarPicture source;
            DrawTestPicture(source, c.width, c.height, decoded, fps);
            EXPECT_GT(LumaPsnr(render.data(), source.data.data(), size_t(c.width) * c.height), 28.0)
                << "frame " << decoded;
            ++decoded;
        },
        [&](const FRAME_RECORD&) { ++audio; });
    unlink(path);
    EXPECT_TRUE(walked) << walker.Error();
    EXPECT_EQ(decoded, options.frames);
    EXPECT_GT(audio, 0) << "audio records";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Mpeg4Clips,
    ::testing::Values(ClipCase{"KVRT900", false, 352, 240}, ClipCase{"KVRT900", false, 352, 288},
                      ClipCase{"KVRT900", false, 704, 240}, ClipCase{"KVRT900", false, 704, 288},
                      ClipCase{"KVRT900", false, 704, 480}, ClipCase{"KVRT900", false, 704, 576},
                      ClipCase{"QM2070", true, 704, 576}, ClipCase{"VM3308R", true, 352, 240}),
    [](const ::testing::TestParamInfo<ClipCase>& p) {
        return std::string(p.param.model) + "_" + std::to_string(p.param.width) + "x" +
               std::to_string(p.param.height);
    });

}  // namespace
