// quorvex-cli framemd5 on family-2 and "MPEG4" clips from the clip writer:
// every picture's MD5 equals that of a reference built from libavcodec's
// decode of each sub-stream (or of the plain stream) and the kernels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/video/kernels/kernels.h"
#include "app/video/mpeg4/family2_payload.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/clip_maker.h"

extern "C" {
#include <libavutil/md5.h>
}

#include "tests/support/cli_run.h"
#include "tests/support/md5_hex.h"

namespace {

std::vector<std::string> RunFramemd5(const std::string& clip, int* code)
{
    const CliRun r = RunCli("framemd5 " + clip + " --format planar");
    *code = r.code;
    return TextLines(r.out);
}

// The VOPs of a multi-stream frame, read with the frame's own lengths.
std::vector<std::vector<uint8_t>> SubStreamVops(const uint8_t* frame, size_t length)
{
    std::vector<std::vector<uint8_t>> vops;
    size_t p = 4;
    for (int i = 0; i < (1 << frame[1]); ++i) {
        p = (p + 3) & ~size_t(3);
        EXPECT_LE(p + 8, length);
        const uint32_t n = frame[p] | frame[p + 1] << 8 | frame[p + 2] << 16 | uint32_t(frame[p + 3]) << 24;
        vops.emplace_back(frame + p + 8, frame + p + 8 + n);
        p += 8 + n;
    }
    return vops;
}

struct ClipCase {
    const char* model;
    bool mpeg4;
    int width, height;
};

class Framemd5 : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Framemd5, PicturesMatchTheReference)
{
    const ClipCase c = GetParam();
    const std::string clip = "/tmp/qv_mpeg4_md5_" + std::to_string(getpid()) + ".exp";
    CLIP_OPTIONS options;
    options.file.model = c.model;
    options.width = c.width;
    options.height = c.height;
    options.frames = 8;
    options.gop = 4;
    options.named = options.mpeg4 = c.mpeg4;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip, options, &res)) << res.error;
    int code = -1;
    const std::vector<std::string> lines = RunFramemd5(clip, &code);
    std::ifstream f(clip, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
    std::remove(clip.c_str());
    EXPECT_EQ(code, 0);
    ASSERT_EQ(lines.size(), size_t(options.frames));

    const bool pal = c.height == 288 || c.height == 576;
    const int h = pal ? 288 : 240;
    const int count = c.width == 352 ? 1 : c.height > 288 ? 4 : 2;
    std::vector<std::unique_ptr<RefSubStream>> subs;
    for (int i = 0; i < count; ++i)
        subs.push_back(std::make_unique<RefSubStream>(h));
    RefDecoder plain;
    int picture = 0;
    for (const WRITTEN_RECORD& r : res.records) {
        if (r.type != 1)
            continue;
        std::vector<uint8_t> payload(file.begin() + r.payloadOffset, file.begin() + r.payloadOffset + r.payloadLength);
        std::vector<uint8_t> expected;
        if (c.mpeg4) {
            RefPicture p;
            ASSERT_TRUE(plain.Decode(payload, &p));
            expected = p.planar;
        } else {
            const FAMILY2_FRAME frame = PrepareFamily2Payload(payload.data(), payload.size(), payload.size(), pal);
            const auto vops = SubStreamVops(frame.data, frame.length);
            ASSERT_EQ(vops.size(), size_t(count));
            std::vector<RefPicture> pics(count);
            std::vector<const RefPicture*> ptrs;
            for (int i = 0; i < count; ++i) {
                pics[i] = subs[i]->Decode(vops[i]);
                if (i % 2 == 0) {  // the links deblock sub-streams 0 and 2
                    uint8_t* y = pics[i].planar.data();
                    DeblockPicture(y, y + 352 * h, y + 352 * h * 5 / 4, 352, h, pics[i].quants.data());
                }
                ptrs.push_back(&pics[i]);
            }
            expected = Compose(ptrs, h);
        }
        const std::string want = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + Md5Hex(expected);
        EXPECT_NE(lines[picture].find(want), std::string::npos) << "picture " << picture << ": " << lines[picture];
        ++picture;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, Framemd5,
    ::testing::Values(ClipCase{"KVRT900", false, 352, 288}, ClipCase{"KVRT900", false, 704, 240},
                      ClipCase{"KVRT900", false, 704, 480}, ClipCase{"KVRT900", false, 704, 576},
                      ClipCase{"QM2080", true, 704, 576}),
    [](const ::testing::TestParamInfo<ClipCase>& p) {
        return std::string(p.param.model) + "_" + std::to_string(p.param.width) + "x" +
               std::to_string(p.param.height);
    });

// A damaged key frame (and so the group it starts) gives the same pictures
// with one thread as with a group per thread: the sequential decode starts
// it afresh as the group's new decoders do.
TEST(Framemd5Threads, DamagedKeyFramesDecodeAlikeOnAnyThreadCount)
{
    const ClipCase clips[] = {{"KVRT900", false, 704, 576}, {"KVRT900", false, 352, 240}, {"QM2070", true, 352, 288}};
    for (const ClipCase& c : clips) {
        for (const int permille : {300, 600}) {
            const std::string clip = "/tmp/qv_mpeg4_threads_" + std::to_string(getpid()) + ".exp";
            CLIP_OPTIONS options;
            options.file.model = c.model;
            options.width = c.width;
            options.height = c.height;
            options.frames = 12;
            options.gop = 4;
            options.audio = false;
            options.named = options.mpeg4 = c.mpeg4;
            CLIP_RESULT res;
            ASSERT_TRUE(MakeExportClip(clip, options, &res)) << res.error;
            const WRITTEN_RECORD& key = res.records[4];  // frame 4, the second key frame
            ASSERT_TRUE(FlipPayloadByte(clip, key, key.payloadLength * permille / 1000));
            const CliRun one = RunCli("framemd5 " + clip + " --threads 1");
            const CliRun four = RunCli("framemd5 " + clip + " --threads 4");
            std::remove(clip.c_str());
            EXPECT_EQ(one.code, four.code);
            EXPECT_EQ(TextLines(one.out).size(), 12u) << c.model << " " << c.width;
            EXPECT_EQ(one.out, four.out) << c.model << " " << c.width << "x" << c.height << " at " << permille;
        }
    }
}

}  // namespace
