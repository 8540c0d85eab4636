// quorvex-cli frames: every kind of test clip exported as JPEG, raw planar and
// BMP pictures, checked against libjpeg-turbo and against framemd5.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/clipfiles/md5.h"
#include "tests/still/still_test_util.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

namespace {

// Runs quorvex-cli in UTC so that names made from the recording time are fixed.
CliRun Cli(const std::string& args) { return RunCli(args, "TZ=UTC"); }

// Each snprintf of size 3 writes two hex digits and a NUL. The last one ends the 32-character
// string at hex[32].
std::string Md5Hex(const uint8_t* data, size_t size)
{
    uint8_t digest[16];
    ComputeMd5(data, size, digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// framemd5's digests, one per picture in order.
std::vector<std::string> FrameMd5(const std::string& clip, const char* format)
{
    // Each framemd5 line is read as four whitespace-separated columns, and only the fourth is
    // kept. Reading stops at the first line that does not fit.
    const CliRun r = Cli("framemd5 " + clip + " --format " + format);
    std::vector<std::string> sums;
    std::istringstream lines(r.out);
    std::string index, record, size, sum;
    while (lines >> index >> record >> size >> sum)
        sums.push_back(sum);
    return sums;
}

CLIP_OPTIONS ClipOptions(const char* model, int w, int h, int frames = 6)
{
    // A GOP of 3 with no audio keeps the clips small, so every record is a picture.
    CLIP_OPTIONS s;
    s.file.model = model;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.gop = 3;
    s.audio = false;
    return s;
}

}  // namespace

TEST(FramesCli, EveryClipExportsAsJpegOfTheSnapshotSize)
{
    const struct {
        const char* model;
        int w, h;
        bool named;
        int mjpeg;
        uint32_t camera, ipCamera;
        int jpegW, jpegH;
        const char* tag;
    } cases[] = {
        {"KVRT900", 352, 288, false, 0, 0, 0, 352, 286, "[CH01]"},   // 2 top lines skipped
        {"KVRT900", 704, 576, false, 0, 1, 0, 704, 572, "[CH02]"},   // 4 top lines skipped
        {"VM3300", 704, 288, false, 0, 2, 0, 704, 572, "[CH03]"},    // field: doubled, 4 skipped
        {"VM3308R", 704, 576, false, 0, 0, 0, 704, 572, "[CH01]"},
        {"QM2070", 704, 480, false, 0, 0, 2, 704, 480, "[IP02]"},
        {"QM2080", 352, 240, true, 0, 7, 0, 352, 240, "[CH08]"},
        {"QM2080", 640, 480, false, 420, 0, 0, 640, 480, "[CH01]"},
        {"QM2080", 320, 240, false, 422, 0, 5, 320, 240, "[CH01]"},  // the reader takes IP 1 and 2 only
        {"QM2010", 704, 240, false, 0, 0, 0, 704, 480, "[CH01]"},    // NTSC field: doubled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        TempPath clip;
        TempDir out;
        CLIP_OPTIONS options = ClipOptions(c.model, c.w, c.h, 4);
        options.named = c.named;
        options.mjpeg = c.mjpeg;
        options.camera = c.camera;
        if (c.ipCamera) {
            options.file.infoTag = "IPCH";
            options.file.ipCamera = c.ipCamera;
        }
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(clip.str(), options, &res)) << res.error;
        const CliRun r = Cli("frames " + clip.str() + " --out " + out.str());
        ASSERT_EQ(r.code, 0) << r.err;

        const auto names = out.Names();
        ASSERT_EQ(names.size(), size_t(res.videoFrames)) << r.err;
        // A single decompress handle is reused for every file of the case.
        tjhandle tj = tjInitDecompress();
        for (size_t i = 0; i < names.size(); ++i) {
            // 2026-01-02 03:04:05 UTC shown day first (02/01/2026): the stamp is yy dd mm.
            char expected[64];
            // The name is the tag, the recording time and the 0-based frame number in six digits,
            // one file per video frame in name order.
            std::snprintf(expected, sizeof expected, "%s260201_030405_%06zu.jpg", c.tag, i);
            EXPECT_EQ(names[i], expected);
            const auto bytes = ReadRawFile(out.str() + "/" + names[i]);
            int w = 0, h = 0, sub = -1, space = -1;
            ASSERT_EQ(tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &space), 0)
                << names[i];
            EXPECT_EQ(w, c.jpegW);
            EXPECT_EQ(h, c.jpegH);
            // Every case, whatever its source format or size, must come out with 4:2:0
            // subsampling.
            EXPECT_EQ(sub, TJSAMP_420);
            std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
            // A pitch of 0 means rows of w × 3 bytes, the size of rgb; success shows the whole
            // picture decodes.
            EXPECT_EQ(tjDecompress2(tj, bytes.data(), bytes.size(), rgb.data(), w, 0, h, TJPF_RGB, 0), 0)
                << tjGetErrorStr2(tj);
        }
        tjDestroy(tj);
    }
}

TEST(FramesCli, JpegShowsTheDecodedFieldDoubledTopRowFirst)
{
    // A 704 x 288 field: JPEG row r is decoded row (r + 4) / 2 (doubled, the
    // top 4 lines skipped). Compared in luma, which the colour round trip
    // keeps nearly as it was.
    TempPath clip;
    TempDir jpg, yuv;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), ClipOptions("QM2070", 704, 288, 2), &res)) << res.error;
    ASSERT_EQ(Cli("frames " + clip.str() + " --out " + jpg.str()).code, 0);
    ASSERT_EQ(Cli("frames " + clip.str() + " --format yuv --out " + yuv.str()).code, 0);
    ASSERT_EQ(jpg.Names().size(), 2u);
    ASSERT_EQ(yuv.Names().size(), 2u);
    const auto jpeg = ReadRawFile(jpg.str() + "/" + jpg.Names()[1]);
    const auto planes = ReadRawFile(yuv.str() + "/" + yuv.Names()[1]);
    TestPlanes decoded;
    ASSERT_TRUE(DecodeWithTurbo(jpeg.data(), jpeg.size(), &decoded));
    ASSERT_EQ(decoded.w, 704);
    ASSERT_EQ(decoded.h, 572);
    std::vector<uint8_t> expected(size_t(704) * 572);
    // Trace: JPEG row 0 takes decoded row 2, and row 571 takes row 575 / 2 = 287, the last row of
    // the field.
    for (int r = 0; r < 572; ++r)
        std::copy_n(planes.begin() + long((r + 4) / 2) * 704, 704, expected.begin() + long(r) * 704);
    // The bottom quarter has colours outside the RGB cube, whose clamping
    // changes luma: compare above it.
    EXPECT_GT(PlanePsnr(decoded.y.data(), decoded.w, expected.data(), 704, 704, 420), 38.0);
    std::vector<uint8_t> flipped(expected.size());
    for (int r = 0; r < 572; ++r)
        std::copy_n(expected.begin() + long(571 - r) * 704, 704, flipped.begin() + long(r) * 704);
    // The same rows turned upside down must match badly. This proves the top row comes first, not
    // just that the content is similar.
    EXPECT_LT(PlanePsnr(decoded.y.data(), decoded.w, flipped.data(), 704, 704, 420), 30.0);
}

TEST(FramesCli, YuvAndBmpHoldTheDecodedPictures)
{
    TempPath clip;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), ClipOptions("VM3300", 704, 288, 5), &res)) << res.error;
    const auto planar = FrameMd5(clip.str(), "planar");
    const auto bgr = FrameMd5(clip.str(), "bgr24");
    ASSERT_EQ(planar.size(), 5u);
    ASSERT_EQ(bgr.size(), 5u);

    TempDir yuv, bmp;
    ASSERT_EQ(Cli("frames " + clip.str() + " --format yuv --out " + yuv.str()).code, 0);
    ASSERT_EQ(Cli("frames " + clip.str() + " --format=bmp --out=" + bmp.str()).code, 0);
    const auto yuvNames = yuv.Names(), bmpNames = bmp.Names();
    ASSERT_EQ(yuvNames.size(), 5u);
    ASSERT_EQ(bmpNames.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "[CH01]260201_030405_%06zu_704x288.yuv", i);
        EXPECT_EQ(yuvNames[i], name);
        const auto y = ReadRawFile(yuv.str() + "/" + yuvNames[i]);
        // 704 × 288 luma plus two quarter-size chroma planes: 304128 bytes.
        ASSERT_EQ(y.size(), 704u * 288u * 3u / 2u);
        EXPECT_EQ(Md5Hex(y.data(), y.size()), planar[i]);

        std::snprintf(name, sizeof name, "[CH01]260201_030405_%06zu.bmp", i);
        EXPECT_EQ(bmpNames[i], name);
        const auto b = ReadRawFile(bmp.str() + "/" + bmpNames[i]);
        // A 54-byte header, then 2112-byte rows; 2112 is a multiple of 4, so the rows need no
        // padding.
        ASSERT_EQ(b.size(), 54u + 704u * 3u * 288u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        // Rows bottom-up, no padding at this width: turn them over.
        std::vector<uint8_t> top(b.size() - 54);
        const size_t row = 704 * 3;
        for (size_t r = 0; r < 288; ++r)
            std::copy_n(b.begin() + 54 + long((287 - r) * row), row, top.begin() + long(r * row));
        // The BMP pixels, turned top-down, must equal the bgr24 picture framemd5 hashes.
        EXPECT_EQ(Md5Hex(top.data(), top.size()), bgr[i]);
    }
}

TEST(FramesCli, EveryFromAndToChooseThePictures)
{
    TempPath clip;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), ClipOptions("QM2070", 352, 288, 30), &res)) << res.error;
    const struct {
        const char* args;
        std::vector<int> indices;
    } cases[] = {
        {"--every 3 --from 2 --to 10", {2, 5, 8}},
        {"--from 27", {27, 28, 29}},
        {"--to 0", {0}},
        {"--every=10", {0, 10, 20}},
        {"--from 5 --to 5", {5}},
        {"--from 40", {}},
        {"--from 9 --to 3", {}},
    };
    for (const auto& c : cases) {
        TempDir out;
        const CliRun r = Cli("frames " + clip.str() + " --format yuv --out " + out.str() + " " + c.args);
        EXPECT_EQ(r.code, 0) << c.args << r.err;
        std::vector<std::string> expected;
        for (int i : c.indices) {
            char name[64];
            // At 25 frames per second the seconds field moves on every 25 frames: frame 27 is
            // named 03:04:06.
            std::snprintf(name, sizeof name, "[CH01]260201_0304%02d_%06d_352x288.yuv", 5 + i / 25, i);
            expected.push_back(name);
        }
        EXPECT_EQ(out.Names(), expected) << c.args;
    }
}

TEST(FramesCli, BadArgumentsAndClipsExitWithTwo)
{
    TempPath clip, notClip, plainFile(".txt");
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), ClipOptions("QM2070", 352, 288, 3), &res)) << res.error;
    WriteRawFile(notClip.str(), {'h', 'e', 'l', 'l', 'o'});
    WriteRawFile(plainFile.str(), {'x'});
    TempDir out;
    const std::string c = clip.str(), o = " --out " + out.str();
    const std::vector<std::string> usage = {
        "frames",
        "frames " + c,                         // no --out
        "frames " + c + " --out",              // --out without a folder
        "frames " + c + o + " --format png",
        "frames " + c + o + " --every 0",
        "frames " + c + o + " --every 2x",
        "frames " + c + o + " --from -1",
        "frames " + c + o + " --bogus",
        "frames " + c + " " + c + o,           // two clips
    };
    for (const auto& args : usage) {
        const CliRun r = Cli(args);
        // Every usage error exits 2 and points to the command's help.
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("Run 'quorvex-cli frames --help'"), std::string::npos) << args << r.err;
    }
    // A missing folder and a plain file given as --out are both reported as not existing.
    for (const std::string& dir : {out.str() + "/missing", plainFile.str()}) {
        const CliRun r = Cli("frames " + c + " --out " + dir);
        EXPECT_EQ(r.code, 2) << dir;
        EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Cli("frames " + notClip.str() + o).code, 2);
    EXPECT_EQ(Cli("frames /nonexistent.exp" + o).code, 2);
    // None of the refused runs wrote anything into the output folder.
    EXPECT_TRUE(out.Names().empty());

    // A picture that cannot be written (a folder holds its name) stops the
    // export with exit code 1, for each output form.
    for (const char* format : {"jpg", "bmp"}) {
        TempDir busy;
        const std::string name = std::string("[CH01]260201_030405_000001.") + format;
        // A folder holding picture 1's name makes that write fail after picture 0 is written.
        fs::create_directory(busy.str() + "/" + name);
        const CliRun r = Cli("frames " + c + " --out " + busy.str() + " --format " + format);
        EXPECT_EQ(r.code, 1) << format << r.err;
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_EQ(busy.Names().size(), 2u) << format;  // picture 0 and the folder; nothing after
    }

    // A clip cut inside a payload: the pictures before the cut are written,
    // and the exit code says the clip is damaged.
    const auto whole = ReadRawFile(c);
    const WRITTEN_RECORD& last = res.records.back();
    // The cut falls 3 bytes into the last record's payload, so of the three frames only the first
    // two are written.
    WriteRawFile(notClip.str(), {whole.begin(), whole.begin() + long(last.payloadOffset + 3)});
    const CliRun cut = Cli("frames " + notClip.str() + o + " --format yuv");
    EXPECT_EQ(cut.code, 2) << cut.err;
    // out was empty before this run, so the two names are the pictures written before the cut.
    EXPECT_EQ(out.Names().size(), 2u);
}
