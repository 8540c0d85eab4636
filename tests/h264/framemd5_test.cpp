// quorvex-cli framemd5 on clips made by the clip writer: every picture's MD5
// equals that of libavcodec's decode of the same elementary stream.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/h264/h264_test_streams.h"
#include "tools/clipwriter/clip_maker.h"

extern "C" {
#include <libavutil/md5.h>
}

#include "tests/support/cli_run.h"
#include "tests/support/md5_hex.h"

namespace {

// Holds the exit code (-1 until set), stdout split into lines, and stderr.
struct FramemdRun {
    int code = -1;
    std::vector<std::string> lines;
    std::string err;
};

FramemdRun Cli(const std::string& args)
{
    const CliRun r = RunCli(args);
    return FramemdRun{r.code, TextLines(r.out), r.err};
}

// The video payloads of a written clip, back as plain Annex B frames.
std::vector<AccessUnit> VideoStream(const std::string& path, const CLIP_RESULT& res, bool lengthHeader)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
    std::vector<AccessUnit> units;
    for (const WRITTEN_RECORD& r : res.records) {
        // Only type 1 records are taken, so units line up index by index with VideoRecordIndexes.
        if (r.type != 1)
            continue;
        const uint8_t* p = file.data() + r.payloadOffset;
        size_t n = r.payloadLength;
        if (lengthHeader) {
            // Same framing rule as the writer's length header: three little-endian bytes with the
            // low four bits cleared, divided by four, less the 8 header bytes, which are then
            // skipped.
            n = ((p[0] | p[1] << 8 | p[2] << 16) & 0xFFFFF0) / 4 - 8;
            p += 8;
        }
        units.emplace_back(p, p + n);
    }
    return units;
}

// Record indexes (1-based, after the record) of the video records.
std::vector<unsigned> VideoRecordIndexes(const CLIP_RESULT& res)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < res.records.size(); ++i)
        if (res.records[i].type == 1)
            out.push_back(static_cast<unsigned>(i + 1));
    return out;
}

std::string TempClip()
{
    // The static counter makes each path in this process differ, and the pid separates parallel
    // runs.
    static int n = 0;
    return "/tmp/qv_framemd5_" + std::to_string(getpid()) + "_" + std::to_string(n++) + ".exp";
}

TEST(Framemd5, PlanarPicturesEqualLibavcodec)
{
    const struct {
        const char* model;
        bool named, lengthHeader;
        int width, height, frames, gop;
    } cases[] = {
        {"VM3300", false, true, 352, 240, 8, 4},   {"QM2070", false, false, 704, 576, 6, 3},
        {"QM2080", true, false, 1280, 720, 4, 2},  {"VM3300", false, true, 1920, 1080, 3, 2},
        {"QM2070", false, false, 1920, 1080, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.width << "x" << c.height);
        const std::string clip = TempClip();
        CLIP_OPTIONS options;
        options.file.model = c.model;
        options.named = c.named;
        options.width = c.width;
        options.height = c.height;
        options.frames = c.frames;
        options.gop = c.gop;
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(clip, options, &res)) << res.error;
        // The reference decodes the payloads read back from the written file, so the writer's
        // framing is part of what is checked.
        const auto refs = ReferenceDecode(VideoStream(clip, res, c.lengthHeader));
        const auto indexes = VideoRecordIndexes(res);
        ASSERT_EQ(refs.size(), static_cast<size_t>(c.frames));

        const FramemdRun run = Cli("framemd5 " + clip);
        std::remove(clip.c_str());
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_EQ(run.lines.size(), refs.size()) << run.err;
        for (size_t i = 0; i < refs.size(); ++i) {
            std::ostringstream want;
            // Expected line: output index, record index, WxH, then the MD5 of the planar 4:2:0
            // picture.
            want << i << " " << indexes[i] << " " << refs[i].width << "x" << refs[i].height << " "
                 << Md5Hex(refs[i].planar);
            EXPECT_EQ(run.lines[i], want.str());
        }
        // The stderr summary must name the picture count.
        EXPECT_NE(run.err.find(std::to_string(c.frames) + " pictures"), std::string::npos) << run.err;
    }
}

TEST(Framemd5, PackedFormats)
{
    const std::string clip = TempClip();
    CLIP_OPTIONS options;
    options.file.model = "QM2070";
    options.width = 352;
    options.height = 288;  // no de-interlacing: Yuy2 is plain packing
    options.frames = 3;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip, options, &res)) << res.error;
    const auto refs = ReferenceDecode(VideoStream(clip, res, false));

    const FramemdRun yuy2 = Cli("framemd5 " + clip + " --format yuy2");
    const FramemdRun bgr = Cli("framemd5 --format=bgr24 " + clip);
    std::remove(clip.c_str());
    ASSERT_EQ(yuy2.code, 0);
    ASSERT_EQ(yuy2.lines.size(), refs.size());
    ASSERT_EQ(bgr.lines.size(), refs.size());
    for (size_t i = 0; i < refs.size(); ++i) {
        const int w = refs[i].width, h = refs[i].height;
        const uint8_t* y = refs[i].planar.data();
        // In planar 4:2:0, U follows w*h luma bytes and V follows (w/2)*(h/2) U bytes. At 352x288,
        // U starts at 101376 and V at 126720.
        const uint8_t* u = y + w * h;
        const uint8_t* v = u + (w / 2) * (h / 2);
        std::vector<uint8_t> packed;
        // YUY2 packs each pixel pair as Y0 U Y1 V. Chroma comes from row r/2, since one 4:2:0
        // chroma row serves two luma rows.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; x += 2)
                packed.insert(packed.end(), {y[r * w + x], u[(r / 2) * (w / 2) + x / 2], y[r * w + x + 1],
                                             v[(r / 2) * (w / 2) + x / 2]});
        // Only the MD5 after the last space is compared.
        EXPECT_EQ(yuy2.lines[i].substr(yuy2.lines[i].rfind(' ') + 1), Md5Hex(packed));
        // BGR24 is checked for the picture size only.
        EXPECT_NE(bgr.lines[i].find(" 352x288 "), std::string::npos);
    }
}

TEST(Framemd5, BadArgumentsAndFiles)
{
    // No clip, an unknown format and an unreadable file each exit with 2.
    EXPECT_EQ(Cli("framemd5").code, 2);
    EXPECT_EQ(Cli("framemd5 x.exp --format rgb").code, 2);
    EXPECT_EQ(Cli("framemd5 /nonexistent/clip.exp").code, 2);
}

}  // namespace
