// Exports of clips shaped as recorders' faults leave them: stamps that leap,
// go back or wrap; a picture size that changes; a clip that begins with
// delta frames; and the recorders' AVI clips. ffprobe and ffmpeg read the
// files; the player's own decode is the reference.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/clipfiles/avi_reader.h"
#include "app/clipfiles/md5.h"
#include "app/export/clip_export.h"
#include "app/export/export_times.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"
#include "tests/support/shell.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

namespace {

std::string Md5Hex(const uint8_t* data, size_t size)
{
    uint8_t d[16];
    ComputeMd5(data, size, d);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

std::string Probe(const std::string& file, const std::string& args)
{
    return Shell("ffprobe -v error " + args + " '" + file + "'");
}

int DecodedPictures(const std::string& file)
{
    const std::string out = Shell("ffmpeg -v error -i '" + file + "' -map 0:v -f framemd5 - | grep -vc '^#'");
    return std::atoi(out.c_str());
}

// The first picture of an exported file as libavcodec decodes it.
std::string FirstPictureMd5(const std::string& file)
{
    const std::string raw =
        Shell("ffmpeg -v error -i '" + file + "' -map 0:v -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
    return Md5Hex(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

// "0.000000\n0.040000\n..." for n pictures 40 ms apart.
std::string EvenTimes(int n)
{
    std::string s;
    char line[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%.6f\n", i * 0.040);
        s += line;
    }
    return s;
}

// Rewrites the 32-bit field at offset, in the byte order old is stored in.
bool Rewrite32(const std::string& path, uint64_t offset, uint32_t old, uint32_t value)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t b[4];
    f.seekg(std::streamoff(offset));
    f.read(reinterpret_cast<char*>(b), 4);
    const uint32_t le = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    const uint32_t be = uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
    if (le != old && be != old)
        return false;
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(value >> (le == old ? 8 * i : 24 - 8 * i));
    f.seekp(std::streamoff(offset));
    f.write(reinterpret_cast<const char*>(b), 4);
    return bool(f);
}

// The 32-bit field at offset as the clip's byte order has it; QM2010
// (family 4) is little-endian (the tick cases use it).
uint32_t Read32(const std::string& path, uint64_t offset)
{
    std::ifstream f(path, std::ios::binary);
    uint8_t b[4] = {};
    f.seekg(std::streamoff(offset));
    f.read(reinterpret_cast<char*>(b), 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Header offsets of the clip's video (type 1) or sound (type 2) records.
std::vector<uint64_t> Headers(const CLIP_RESULT& made, int type = 1)
{
    std::vector<uint64_t> headers;
    for (const WRITTEN_RECORD& r : made.records)
        if (r.type == type)
            headers.push_back(r.headerOffset);
    return headers;
}

// The player's picture of frame number n (every video frame counts).
std::string PlayerPictureMd5(const std::string& clip, int64_t n)
{
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    std::string md5 = "no picture";
    int64_t frame = 0;
    if (IsAviClip(clip)) {
        CAviClipWalker walker;
        walker.Run(clip, [&](const AVI_WALK_FRAME& f) {
            if (loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize()) ==
                    FrameOutcome::Decoded &&
                int64_t(f.index) == n)
                md5 = Md5Hex(loop.Picture(), loop.PictureSize());
        });
        return md5;
    }
    CClipWalker walker;
    walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            if (loop.DecodeRecord(r) == FrameOutcome::Decoded && frame == n)
                md5 = Md5Hex(loop.Picture(), loop.PictureSize());
            ++frame;
        },
        {});
    return md5;
}

CLIP_OPTIONS Small(int frames, int gop, int width = 352, int height = 288)
{
    CLIP_OPTIONS o;
    o.width = width;
    o.height = height;
    o.frames = frames;
    o.gop = gop;
    return o;
}

class ExportRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qv_repair_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Make(const std::string& name, const char* model, CLIP_OPTIONS o, CLIP_RESULT* made)
    {
        o.file.model = model;
        const std::string path = (dir / name).string();
        EXPECT_TRUE(MakeExportClip(path, o, made)) << made->error;
        return path;
    }

    // A copy of clip without its first `drop` video records: the clip an
    // export cut in the middle of a group gives.
    std::string DropLeadingFrames(const std::string& clip, const CLIP_RESULT& made, int drop)
    {
        const std::string out = (dir / ("cut_" + fs::path(clip).filename().string())).string();
        std::ifstream in(clip, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const uint64_t head = made.records[0].headerOffset, from = Headers(made)[size_t(drop)];
        std::ofstream(out, std::ios::binary) << bytes.substr(0, head) << bytes.substr(from);
        return out;
    }

    fs::path dir;
};

}  // namespace

// The rule itself: a step that does not move forward or leaps past 10 s
// becomes the frame interval; the rest stay as recorded.
TEST(ExportTimes, StepsOutsideTheRangeBecomeTheInterval)
{
    const struct {
        std::vector<int64_t> in, out;
        int64_t count, first;
    } cases[] = {
        {{0, 40, 80, 120}, {0, 40, 80, 120}, 0, -1},
        {{0, 40, 1342177000, 120, 160}, {0, 40, 80, 120, 160}, 2, 2},      // one stamp leaps
        {{1000, 1040, 0, 40}, {1000, 1040, 1080, 1120}, 1, 2},             // the clock restarts
        {{0, 40, 40, 90, 10090, 20091}, {0, 40, 80, 130, 10130, 10170}, 2, 2},  // a repeat; 10 s kept, 10.001 s not
        {{171798691800, 171798691840, 0, 40}, {171798691800, 171798691840, 171798691880, 171798691920}, 1, 2},
    };
    for (const auto& c : cases) {
        std::vector<int64_t> ms = c.in;
        const STAMP_REPAIRS r = RepairStamps(ms, 40);
        EXPECT_EQ(ms, c.out);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.firstFrame, c.first);
    }
    std::vector<int64_t> ms{0, 2000000};
    EXPECT_EQ(StampRepairText(RepairStamps(ms, 33), 33),
              "time stamps repaired: 1 step did not move forward or leapt more than 10 s (first at frame 1); "
              "each became 33 ms");
}

// A stamp that leaps (one byte changed), a clock that restarts or wraps:
// every picture is written in order 40 ms apart, the sound stays as long as
// the pictures, and the summary and the metadata say what was repaired.
TEST_F(ExportRepair, StampJumpsBackStepsAndWrapsAreRepaired)
{
    // QM2070 stamps are clock stamps (microseconds at header byte 4), QM2010
    // stamps count frames from 1 (header byte 20).
    using Patch = std::function<bool(const std::string&, const CLIP_RESULT&)>;
    const struct {
        const char* name;
        const char* model;
        Patch patch;
        int64_t repairs;
    } cases[] = {
        {"clock leap", "QM2070",
         [](const std::string& clip, const CLIP_RESULT& made) {
             const std::vector<uint64_t> h = Headers(made);
             return Rewrite32(clip, h[5] + 4, 200000, 0x02000000 | 200000);
         },
         2},
        {"clock restart", "QM2070",
         [](const std::string& clip, const CLIP_RESULT& made) {
             const std::vector<uint64_t> h = Headers(made);
             bool ok = true;
             for (uint32_t i = 5; i < 10; ++i)
                 ok = ok && Rewrite32(clip, h[i] + 4, i * 40000, (i - 5) * 40000);
             return ok;
         },
         1},
        {"tick leap", "QM2010",
         [](const std::string& clip, const CLIP_RESULT& made) {
             const std::vector<uint64_t> h = Headers(made);
             return Rewrite32(clip, h[5] + 20, 6, 0x02000006);
         },
         2},
        {"tick wrap", "QM2010",
         [](const std::string& clip, const CLIP_RESULT& made) {
             const std::vector<uint64_t> h = Headers(made);
             // Every stamp, sound too, 6 ticks earlier: frame 5 is at tick 0.
             bool ok = true;
             for (uint32_t i = 0; i < 10; ++i)
                 ok = ok && Rewrite32(clip, h[i] + 20, i + 1, i - 5);
             for (const uint64_t a : Headers(made, 2))
                 ok = ok && Rewrite32(clip, a + 20, Read32(clip, a + 20), Read32(clip, a + 20) - 6);
             return ok;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLIP_RESULT made;
        const std::string clip = Make(std::string(c.model) + ".exp", c.model, Small(10, 10), &made);
        ASSERT_TRUE(c.patch(clip, made));
        CLIP_EXPORT_OPTIONS eo;
        eo.clip = clip;
        eo.out = (dir / "j.mp4").string();
        CLIP_EXPORT_RESULT r;
        ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
        EXPECT_EQ(r.pictures, 10);
        EXPECT_EQ(r.stampRepairs, c.repairs);
        EXPECT_EQ(r.stampRepairFirst, 5);
        EXPECT_EQ(r.audioSamples, 3200);  // the two 200 ms blocks within the pictures' 0.4 s
        EXPECT_EQ(r.audioOffsetMs, 0);
        EXPECT_NE(r.stampRepairText.find("(first at frame 5); each became 40 ms"), std::string::npos)
            << r.stampRepairText;
        EXPECT_EQ(Probe(eo.out, "-select_streams v -show_entries packet=pts_time -of csv=p=0"), EvenTimes(10));
        EXPECT_EQ(Probe(eo.out, "-show_entries format_tags=time_repairs,source_frames -of default=nw=1"),
                  "TAG:source_frames=0-9\nTAG:time_repairs=" + r.stampRepairText + "\n");
    }
}

// A picture size that changes mid-clip (a second recording appended) and a
// first header whose size is out of range: every picture of the export's
// size is written, the others are left out and named, copied or encoded.
TEST_F(ExportRepair, PicturesOfAnotherSizeAreLeftOutByName)
{
    CLIP_OPTIONS a = Small(10, 10), b = Small(6, 6, 176, 144);
    a.audio = b.audio = false;
    CLIP_RESULT madeA, madeB;
    const std::string clipA = Make("a.exp", "QM2070", a, &madeA);
    const std::string clipB = Make("b.exp", "QM2070", b, &madeB);
    const std::string joined = (dir / "joined.exp").string();
    {
        std::ifstream inA(clipA, std::ios::binary), inB(clipB, std::ios::binary);
        std::string bytesA((std::istreambuf_iterator<char>(inA)), {}), bytesB((std::istreambuf_iterator<char>(inB)), {});
        std::ofstream(joined, std::ios::binary) << bytesA << bytesB.substr(madeB.records[0].headerOffset);
    }
    for (const bool burnIn : {false, true}) {
        SCOPED_TRACE(burnIn ? "encoded" : "copied");
        CLIP_EXPORT_OPTIONS eo;
        eo.clip = joined;
        eo.out = (dir / "joined.mp4").string();
        eo.burnIn = burnIn;
        CLIP_EXPORT_RESULT r;
        ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
        EXPECT_EQ(r.pictures, 10);
        EXPECT_EQ(r.lastFrame, 15);
        ASSERT_EQ(r.leftOut.size(), 1u);
        EXPECT_EQ(LeftOutText(r.leftOut[0]), "frames 10-15 left out: its picture is 176 x 144, the export's 352 x 288");
        EXPECT_EQ(DecodedPictures(eo.out), 10);
        EXPECT_EQ(Probe(eo.out, "-select_streams v -show_entries stream=width,height -of csv=p=0"), "352,288\n");
    }

    // The first header says 2147483647 x 288: the pictures decide.
    ASSERT_TRUE(Rewrite32(clipA, Headers(madeA)[0] + 36, 352, 0x7FFFFFFF));
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clipA;
    eo.out = (dir / "a.mp4").string();
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.pictures, 10);
    EXPECT_EQ(DecodedPictures(eo.out), 10);
}

// A clip cut in the middle of a group: frame numbers count its leading delta
// frames; they cannot be shown and are named; a range's first picture is
// the player's picture of that frame number.
TEST_F(ExportRepair, ClipBeginningWithDeltaFramesKeepsItsFrameNumbers)
{
    CLIP_OPTIONS o = Small(20, 10);
    o.audio = false;
    CLIP_RESULT made;
    const std::string whole = Make("whole.exp", "QM2070", o, &made);
    const std::string clip = DropLeadingFrames(whole, made, 3);  // frames 0-6 are deltas, key frame 7
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "all.mp4").string();
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.pictures, 10);
    ASSERT_EQ(r.leftOut.size(), 1u);
    EXPECT_EQ(LeftOutText(r.leftOut[0]), "frames 0-6 left out: no picture (its key frame is not in the clip)");
    EXPECT_EQ(FirstPictureMd5(eo.out), PlayerPictureMd5(clip, 7));

    for (const bool mkv : {false, true}) {  // edit list; encoded from the key frame before
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        eo.out = (dir / (mkv ? "r.mkv" : "r.mp4")).string();
        eo.mkv = mkv;
        eo.from = 9;
        eo.to = 12;
        ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
        EXPECT_EQ(r.pictures, 4);
        EXPECT_EQ(Probe(eo.out, "-show_entries format_tags=source_frames -of default=nw=1:nk=1"), "9-12\n");
        EXPECT_EQ(DecodedPictures(eo.out), 4);
        if (!mkv) {
            EXPECT_EQ(FirstPictureMd5(eo.out), PlayerPictureMd5(clip, 9));
        }
    }
}

// AVI clips of every variant export as export clips do: every frame, the
// sound, the recording time; H.264 carried over so that the first picture
// is the player's own; frame numbers are the video chunk indexes.
TEST_F(ExportRepair, AviClipsOfEveryVariantExport)
{
    for (const int variant : {1, 2, 3}) {
        SCOPED_TRACE(variant);
        const std::string clip = (dir / ("v" + std::to_string(variant) + ".avi")).string();
        AVI_CLIP_OPTIONS o;
        o.variant = variant;
        o.frames = 12;
        o.gop = 6;
        o.audio = AVI_AUDIO_QB;
        AVI_CLIP_RESULT made;
        ASSERT_TRUE(MakeAviClip(clip, o, &made)) << made.error;
        CLIP_EXPORT_OPTIONS eo;
        eo.clip = clip;
        eo.out = (dir / ("v" + std::to_string(variant) + ".mp4")).string();
        CLIP_EXPORT_RESULT r;
        ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
        EXPECT_EQ(r.pictures, 12);
        EXPECT_EQ(DecodedPictures(eo.out), 12);
        EXPECT_GT(r.audioSamples, 0);
        EXPECT_EQ(Probe(eo.out, "-show_entries format_tags=creation_time,source_frames -of default=nw=1"),
                  "TAG:creation_time=2026-01-02T03:04:05Z\nTAG:source_frames=0-11\n");
        if (r.videoMode == "copy h264") {
            EXPECT_EQ(FirstPictureMd5(eo.out), PlayerPictureMd5(clip, 0));
            eo.from = 8;  // within the second group: through an edit list
            eo.out = (dir / "range.mp4").string();
            ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
            EXPECT_EQ(r.pictures, 4);
            EXPECT_EQ(FirstPictureMd5(eo.out), PlayerPictureMd5(clip, 8));
        } else {
            EXPECT_GT(r.psnr, 40.0);
        }
    }
}
