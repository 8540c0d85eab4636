// quorvex-cli framemd5 on "MJPEG" clips from the clip writer: every picture's
// MD5 equals that of libavcodec's decode of the same JPEG (4:2:2 chroma
// rows averaged), in planar and in Yuy2 form.
#include "app/video/kernels/kernels.h"
#include "tests/mjpeg/jpeg_fixtures.h"
#include "tools/clipwriter/clip_maker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/md5_hex.h"

namespace {

std::vector<std::string> CliLines(const std::string& args, int* code)
{
    const CliRun r = RunCli(args);
    *code = r.code;
    return TextLines(r.out);
}

// libavcodec's picture as 4:2:0 planes of w/2 x h/2 chroma (4:2:2 rows averaged).
PLANES_COPY To420(const PLANES_COPY& ref)
{
    PLANES_COPY out = ref;
    const bool is422 = ref.chromaHeight == ref.height;
    out.chromaHeight = ref.height / 2;
    for (auto [dst, src] : {std::pair{&out.u, &ref.u}, std::pair{&out.v, &ref.v}}) {
        dst->assign(static_cast<size_t>(out.chromaWidth) * out.chromaHeight, 0);
        for (int r = 0; r < out.chromaHeight; ++r)
            for (int c = 0; c < out.chromaWidth; ++c) {
                const size_t a = static_cast<size_t>(is422 ? 2 * r : r) * ref.chromaWidth + c;
                const size_t b = is422 ? a + ref.chromaWidth : a;
                (*dst)[static_cast<size_t>(r) * out.chromaWidth + c] =
                    static_cast<uint8_t>(((*src)[a] + (*src)[b] + 1) >> 1);
            }
    }
    return out;
}

Bytes Planar(const PLANES_COPY& p)
{
    Bytes out = p.y;
    out.insert(out.end(), p.u.begin(), p.u.end());
    out.insert(out.end(), p.v.begin(), p.v.end());
    return out;
}

Bytes Yuy2(const PLANES_COPY& p)
{
    Bytes out(static_cast<size_t>(p.width) * p.height * 2);
    ConvertToYuy2(out.data(), 2 * p.width, p.y.data(), p.u.data(), p.v.data(), p.width, p.chromaWidth, p.width,
                  p.height);
    return out;
}

TEST(MjpegFramemd5, ClipPicturesMatchLibavcodec)
{
    for (int sampling : {420, 422}) {
        const std::string path = ::testing::TempDir() + "framemd5_mjpeg_" + std::to_string(getpid()) + "_" +
                                 std::to_string(sampling) + ".exp";
        CLIP_OPTIONS options;
        options.file.model = "QM2080";
        options.width = 176;
        options.height = 144;
        options.frames = 5;
        options.mjpeg = sampling;
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(path, options, &res)) << res.error;

        std::ifstream f(path, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(f)), {});
        std::vector<PLANES_COPY> expected;
        for (const WRITTEN_RECORD& r : res.records)
            if (r.type == 1)
                expected.push_back(To420(DecodeAvJpeg(
                    Bytes(file.begin() + static_cast<long>(r.payloadOffset),
                          file.begin() + static_cast<long>(r.payloadOffset + r.payloadLength)))));
        ASSERT_EQ(expected.size(), 5u);

        for (const char* format : {"planar", "yuy2"}) {
            int code = -1;
            const auto lines = CliLines("framemd5 " + path + " --format " + format, &code);
            EXPECT_EQ(code, 0) << format;
            ASSERT_EQ(lines.size(), expected.size()) << format;
            for (size_t i = 0; i < lines.size(); ++i) {
                const Bytes picture = std::string(format) == "planar" ? Planar(expected[i]) : Yuy2(expected[i]);
                EXPECT_NE(lines[i].find(" 176x144 " + Md5Hex(picture)), std::string::npos)
                    << sampling << " " << format << " picture " << i << ": " << lines[i];
            }
        }
        std::remove(path.c_str());
    }
}

}  // namespace
