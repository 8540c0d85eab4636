// Clip export checked from the outside: ffprobe and ffmpeg read the files;
// the clip's own pictures and the player's decoded pictures are the
// references.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/clipfiles/md5.h"
#include "app/export/annexb.h"
#include "app/export/clip_export.h"
#include "app/export/export_muxer.h"
#include "app/video/h264/h264_syntax.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"
#include "tests/support/shell.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            lines.push_back(l);
    return lines;
}

std::string Probe(const std::string& file, const std::string& args)
{
    return Shell("ffprobe -v error " + args + " '" + file + "'");
}

std::string Md5Hex(const std::vector<uint8_t>& data)
{
    uint8_t d[16];
    ComputeMd5(data.data(), data.size(), d);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

class ClipExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("qv_export_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Make(const char* model, CLIP_OPTIONS o, CLIP_RESULT* res)
    {
        o.file.model = model;
        const std::string path = (dir / (std::string(model) + ".exp")).string();
        EXPECT_TRUE(MakeExportClip(path, o, res)) << res->error;
        return path;
    }

    // The coded pictures of the clip's video records, Annex B, in file order.
    std::vector<std::vector<uint8_t>> Pictures(const std::string& clip, const CLIP_RESULT& res, bool lengthHeader)
    {
        std::ifstream in(clip, std::ios::binary);
        std::vector<std::vector<uint8_t>> pics;
        for (const WRITTEN_RECORD& r : res.records) {
            if (r.type != 1)
                continue;
            std::vector<uint8_t> p(r.payloadLength);
            in.seekg(std::streamoff(r.payloadOffset));
            in.read(reinterpret_cast<char*>(p.data()), std::streamsize(p.size()));
            const uint8_t* data = p.data();
            size_t length = p.size();
            if (lengthHeader) {
                EXPECT_TRUE(StripLengthHeader(data, length));
            }
            pics.emplace_back(data, data + length);
        }
        return pics;
    }

    fs::path dir;
};

CLIP_OPTIONS Small(int frames, int gop)
{
    CLIP_OPTIONS o;
    o.width = 352;
    o.height = 288;  // PAL: 40 ms a frame
    o.frames = frames;
    o.gop = gop;
    return o;
}

}  // namespace

// H.264 of every storage form goes over unchanged: each MP4 sample is the
// clip's picture, NAL for NAL; times are the stamps; the metadata carries
// the recording time and the source, and the time offset when one is given.
TEST_F(ClipExport, H264PicturesAreCarriedOverByteForByte)
{
    struct Case {
        const char* model;
        bool named;
        bool lengthHeader;
    } cases[] = {{"QM2010", false, true}, {"QM2070", false, false}, {"QM2080", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CLIP_OPTIONS o = Small(30, 10);
        o.named = c.named;
        o.camera = 2;
        CLIP_RESULT made;
        const std::string clip = Make(c.model, o, &made);
        const std::string out = (dir / (std::string(c.model) + ".mp4")).string();
        CLIP_EXPORT_OPTIONS eo;
        eo.clip = clip;
        eo.out = out;
        eo.timeOffset = c.named ? "-2 frames" : "";
        CLIP_EXPORT_RESULT r;
        ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
        EXPECT_EQ(r.videoMode, "copy h264");
        EXPECT_EQ(r.pictures, 30);
        EXPECT_EQ(Probe(out, "-show_entries format_tags=time_offset -of default=nw=1"),
                  c.named ? "TAG:time_offset=-2 frames\n" : "");

        EXPECT_EQ(Probe(out, "-show_entries stream=codec_type,codec_name -of csv=p=0"), "h264,video\naac,audio\n");
        const std::vector<std::string> packets =
            Lines(Probe(out, "-select_streams v -show_data_hash MD5 -show_entries packet=pts_time,data_hash -of csv=p=0"));
        const auto pics = Pictures(clip, made, c.lengthHeader);
        ASSERT_EQ(packets.size(), pics.size());
        for (size_t i = 0; i < pics.size(); ++i) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.6f,MD5:", double(i) * 0.040);
            EXPECT_EQ(packets[i], expected + Md5Hex(LengthPrefixed(pics[i].data(), pics[i].size()))) << i;
        }
        EXPECT_EQ(Probe(out, "-show_entries format_tags=creation_time,camera,source_file,source_sha256 -of "
                             "default=nw=1"),
                  "TAG:creation_time=2026-01-02T03:04:05Z\nTAG:camera=Camera 3\nTAG:source_file=" +
                      std::string(c.model) + ".exp\nTAG:source_sha256=" + r.sha256 + "\n");
        EXPECT_EQ(r.sha256.size(), 64u);
    }
}

// A range that starts between key frames: the pictures from the key frame
// before are written unchanged and an edit list hides them; players show
// exactly the range, from time 0.
TEST_F(ClipExport, RangeBetweenKeyFramesStartsExactlyThroughAnEditList)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(40, 10), &made);
    const std::string out = (dir / "range.mp4").string();
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = out;
    eo.from = 13;
    eo.to = 27;
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.start, ExportStart::EditList);
    EXPECT_EQ(r.pictures, 15);
    // Frame 13 was recorded 0.52 s after the clip's start, still second 05.
    EXPECT_EQ(Probe(out, "-show_entries format_tags=creation_time -of default=nw=1:nk=1"), "2026-01-02T03:04:05Z\n");

    const auto pics = Pictures(clip, made, false);
    const std::vector<std::string> packets =
        Lines(Probe(out, "-select_streams v -show_data_hash MD5 -show_entries packet=pts,data_hash -of csv=p=0"));
    ASSERT_EQ(packets.size(), 18u);  // key frame 10 onwards
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_NE(packets[i].find(Md5Hex(LengthPrefixed(pics[10 + i].data(), pics[10 + i].size()))),
                  std::string::npos) << i;
    // Decoded as players do: 15 pictures, the first at 0.
    const std::vector<std::string> frames =
        Lines(Shell("ffmpeg -v error -i '" + out + "' -map 0:v -f framemd5 - | grep -v '^#'"));
    ASSERT_EQ(frames.size(), 15u);
    EXPECT_EQ(frames[0].substr(0, 14), "0,          0,");
}

// Time limits pick the frames recorded within them.
TEST_F(ClipExport, TimeRangeSelectsFramesBySecond)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(75, 25), &made);  // 3 s from 03:04:05
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "t.mp4").string();
    eo.fromTime = 1767323046;
    eo.toTime = 1767323046;
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.firstFrame, 25);
    EXPECT_EQ(r.lastFrame, 49);
    EXPECT_EQ(r.start, ExportStart::AtKeyFrame);
    EXPECT_EQ(Probe(eo.out, "-show_entries format_tags=creation_time -of default=nw=1:nk=1"),
              "2026-01-02T03:04:06Z\n");
    eo.fromTime = 1767323100;
    eo.toTime = -1;
    EXPECT_FALSE(ExportClip(eo, &r));
    EXPECT_EQ(r.error, "the range holds no frames");
}

namespace {

// The player's planar pictures of a clip, in order.
std::vector<std::vector<uint8_t>> PlayerPictures(const std::string& clip)
{
    std::vector<std::vector<uint8_t>> out;
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    CClipWalker walker;
    walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            if (loop.DecodeRecord(r) == FrameOutcome::Decoded)
                out.emplace_back(loop.Picture(), loop.Picture() + loop.PictureSize());
        },
        {});
    return out;
}

}  // namespace

// MPEG-4 (single and multi-stream) and Motion JPEG are encoded; decoded
// again by ffmpeg they are within the PSNR the export reports, and that is
// visually lossless.
TEST_F(ClipExport, EncodedExportsMatchThePlayersPicturesWithinTheReportedPsnr)
{
    struct Case {
        const char* model;
        bool named, mpeg4;
        int mjpeg;
    } cases[] = {{"KVRT900", false, false, 0}, {"QM2070", true, true, 0}, {"QM2080", true, false, 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CLIP_OPTIONS o = Small(20, 10);
        o.named = c.named;
        o.mpeg4 = c.mpeg4;
        o.mjpeg = c.mjpeg;
        CLIP_RESULT made;
        const std::string clip = Make(c.model, o, &made);
        CLIP_EXPORT_OPTIONS eo;
        eo.clip = clip;
        eo.out = (dir / (std::string(c.model) + ".mp4")).string();
        CLIP_EXPORT_RESULT r;
        ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
        EXPECT_EQ(r.videoMode, "encode h264");
        EXPECT_GE(r.psnr, 45.0);

        const auto player = PlayerPictures(clip);
        const std::string raw = Shell("ffmpeg -v error -i '" + eo.out + "' -map 0:v -f rawvideo -pix_fmt yuv420p -");
        ASSERT_EQ(player.size(), 20u);
        const size_t size = player[0].size();
        ASSERT_EQ(raw.size(), size * player.size());
        double sse = 0;
        for (size_t f = 0; f < player.size(); ++f)
            for (size_t i = 0; i < size; ++i) {
                const double d = double(player[f][i]) - double(uint8_t(raw[f * size + i]));
                sse += d * d;
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 * double(size * player.size()) / sse);
        EXPECT_NEAR(psnr, r.psnr, 0.05);
    }
}

// Motion JPEG stays as it is in Matroska, with the sound as PCM.
TEST_F(ClipExport, MatroskaKeepsMotionJpegAndPcm)
{
    CLIP_OPTIONS o = Small(10, 10);
    o.mjpeg = 420;
    CLIP_RESULT made;
    const std::string clip = Make("QM2080", o, &made);
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "mj.mkv").string();
    eo.mkv = true;
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(Probe(eo.out, "-show_entries stream=codec_name -of csv=p=0"), "mjpeg\npcm_s16le\n");
    const std::vector<std::string> packets =
        Lines(Probe(eo.out, "-select_streams v -show_data_hash MD5 -show_entries packet=data_hash -of csv=p=0"));
    const auto pics = Pictures(clip, made, false);
    ASSERT_EQ(packets.size(), pics.size());
    for (size_t i = 0; i < pics.size(); ++i)
        EXPECT_EQ(packets[i], "MD5:" + Md5Hex(pics[i]));
}

// The sound is as long as the clip's and starts with the first picture.
TEST_F(ClipExport, SoundLengthAndOffset)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(50, 25), &made);  // 2 s, 200 ms blocks
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "a.mp4").string();
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.audioRate, 8000);
    EXPECT_EQ(r.audioSamples, 16000);
    EXPECT_EQ(r.audioOffsetMs, 0);
    const std::vector<std::string> streams =
        Lines(Probe(eo.out, "-show_entries stream=codec_type,start_time,duration -of csv=p=0"));
    ASSERT_EQ(streams.size(), 2u);
    double vStart, vDur, aStart, aDur;
    ASSERT_EQ(std::sscanf(streams[0].c_str(), "video,%lf,%lf", &vStart, &vDur), 2) << streams[0];
    ASSERT_EQ(std::sscanf(streams[1].c_str(), "audio,%lf,%lf", &aStart, &aDur), 2) << streams[1];
    EXPECT_NEAR(aStart - vStart, 0.0, 0.001);
    EXPECT_NEAR(aDur, 2.0, 0.001);
    EXPECT_NEAR(vDur, 2.0, 0.001);
}

// A cancelled export, and one that cannot be written, leave nothing behind.
TEST_F(ClipExport, CancelledOrFailedExportLeavesNothing)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(30, 10), &made);
    std::atomic<bool> cancel{false};
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "c.mp4").string();
    eo.cancel = &cancel;
    eo.progress = [&](double done) {
        if (done >= 0.5)
            cancel = true;
    };
    CLIP_EXPORT_RESULT r;
    EXPECT_FALSE(ExportClip(eo, &r));
    EXPECT_TRUE(r.cancelled);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir))
        files += e.path().extension() != ".exp";
    EXPECT_EQ(files, 0);

    eo.cancel = nullptr;
    eo.progress = {};
    eo.out = (dir / "missing" / "c.mp4").string();
    EXPECT_FALSE(ExportClip(eo, &r));
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.error.empty());
}

// --burn-in: the panel's time and camera in a dark box at the top left;
// the rest of the picture stays the player's.
TEST_F(ClipExport, BurnInDrawsACaptionBoxAndLeavesTheRest)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(5, 5), &made);
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "b.mp4").string();
    eo.burnIn = true;
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.videoMode, "encode h264");
    const std::string gray = Shell("ffmpeg -v error -i '" + eo.out + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
    const auto player = PlayerPictures(clip);
    const int w = 352, h = 288;
    ASSERT_EQ(gray.size(), size_t(w * h * 3 / 2));  // the luma plane is looked at
    ASSERT_FALSE(player.empty());
    int dark = 0, bright = 0, box = 0;
    double outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = uint8_t(gray[size_t(y * w + x)]);
            if (y >= 8 && y < 40 && x >= 8 && x < 200) {
                ++box;
                dark += v < 50;
                bright += v > 200;
            } else if (y >= 60) {
                outside += std::abs(v - int(player[0][size_t(y * w + x)]));
            }
        }
    EXPECT_GT(dark, box / 2);
    EXPECT_GT(bright, box / 10);
    EXPECT_LT(outside / double(w * (h - 60)), 2.0);
}

// A key frame without SPS and PPS of its own still starts a playable file:
// the header takes the sets seen before it in the clip.
TEST_F(ClipExport, ParameterSetsFromEarlierInTheClipFillTheHeader)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(20, 10), &made);
    const auto pics = Pictures(clip, made, false);
    std::vector<uint8_t> bare;  // picture 10 without its SPS and PPS
    for (const NAL_SPAN& n : SplitAnnexB(pics[10].data(), pics[10].size())) {
        if (n.type == 7 || n.type == 8)
            continue;
        bare.insert(bare.end(), {0, 0, 0, 1});
        bare.insert(bare.end(), pics[10].begin() + long(n.offset), pics[10].begin() + long(n.offset + n.length));
    }
    ASSERT_LT(bare.size(), pics[10].size());

    EXPORT_STREAMS s;
    s.width = 352;
    s.height = 288;
    const std::string out = (dir / "bare.mp4").string();
    {
        CExportMuxer without;
        ASSERT_TRUE(without.Open(out, s));
        EXPECT_FALSE(without.WriteCoded(bare.data(), bare.size(), true, 0, 40));
    }
    EXPECT_FALSE(fs::exists(out));
    s.parameterSets = ParameterSets(pics[0].data(), pics[0].size());
    CExportMuxer muxer;
    ASSERT_TRUE(muxer.Open(out, s));
    ASSERT_TRUE(muxer.WriteCoded(bare.data(), bare.size(), true, 0, 40));
    for (int i = 11; i < 20; ++i)
        ASSERT_TRUE(muxer.WriteCoded(pics[size_t(i)].data(), pics[size_t(i)].size(), false, (i - 10) * 40, 40));
    ASSERT_TRUE(muxer.Finish()) << muxer.Error();
    EXPECT_EQ(Lines(Shell("ffmpeg -v error -i '" + out + "' -f framemd5 - 2>&1 | grep -v '^#'")).size(), 10u);
}

// Irregular stamps stay as recorded: no picture dropped or repeated to even
// them out.
TEST_F(ClipExport, VariableFrameTimesFollowTheStamps)
{
    CLIP_OPTIONS o = Small(10, 10);
    o.audio = false;
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", o, &made);  // clock stamps: microseconds at header byte 4
    std::vector<uint64_t> headers;
    for (const WRITTEN_RECORD& r : made.records)
        if (r.type == 1)
            headers.push_back(r.headerOffset);
    std::fstream f(clip, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t b[4];
    f.seekg(std::streamoff(headers[1] + 4));
    f.read(reinterpret_cast<char*>(b), 4);
    const bool little = (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) == 40000;
    ASSERT_TRUE(little || (uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24) == 40000);
    for (const auto& [frame, micros] : {std::pair<int, uint32_t>{5, 215000}, {6, 270000}}) {
        for (int i = 0; i < 4; ++i)
            b[i] = uint8_t(micros >> (little ? 8 * i : 24 - 8 * i));
        f.seekp(std::streamoff(headers[size_t(frame)] + 4));
        f.write(reinterpret_cast<const char*>(b), 4);
    }
    f.close();

    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "vfr.mp4").string();
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(Probe(eo.out, "-select_streams v -show_entries packet=pts_time -of csv=p=0"),
              "0.000000\n0.040000\n0.080000\n0.120000\n0.160000\n0.215000\n0.270000\n0.280000\n0.320000\n"
              "0.360000\n");
    EXPECT_EQ(Lines(Shell("ffmpeg -v error -i '" + eo.out + "' -f framemd5 - | grep -v '^#'")).size(), 10u);
}

// Matroska has no edit list: a range between key frames is encoded from
// its first picture instead, and shows exactly the range.
TEST_F(ClipExport, MatroskaRangeBetweenKeyFramesIsEncoded)
{
    CLIP_RESULT made;
    const std::string clip = Make("QM2070", Small(20, 10), &made);
    CLIP_EXPORT_OPTIONS eo;
    eo.clip = clip;
    eo.out = (dir / "range.mkv").string();
    eo.mkv = true;
    eo.from = 13;
    CLIP_EXPORT_RESULT r;
    ASSERT_TRUE(ExportClip(eo, &r)) << r.error;
    EXPECT_EQ(r.start, ExportStart::Reencoded);
    EXPECT_EQ(r.videoMode, "encode h264");
    EXPECT_EQ(Probe(eo.out, "-select_streams v -show_entries packet=pts_time -of csv=p=0").substr(0, 9), "0.000000\n");
    EXPECT_EQ(Lines(Shell("ffmpeg -v error -i '" + eo.out + "' -map 0:v -f framemd5 - | grep -v '^#'")).size(), 7u);
}
