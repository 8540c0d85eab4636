// One frame number in every command: on a clip that begins with delta frames
// of a cut group and has a key frame that does not decode, framemd5, frames,
// snapshot and print all take and give the 0-based video frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/clipfiles/md5.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

std::string Md5Hex(const std::vector<uint8_t>& bytes)
{
    uint8_t digest[16];
    ComputeMd5(bytes.data(), bytes.size(), digest);
    std::string hex;
    for (uint8_t b : digest)
        hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    return hex;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// framemd5's lines by their first column.
std::map<long long, std::vector<std::string>> ByFrame(const std::string& out)
{
    std::map<long long, std::vector<std::string>> m;
    for (const std::string& line : Lines(out)) {
        std::vector<std::string> cols;
        for (size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
            end = line.find(' ', at);
            cols.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        }
        if (cols.size() == 4)
            m[std::stoll(cols[0])] = cols;
    }
    return m;
}

}  // namespace

TEST(FrameNumbering, EveryCommandTakesAndGivesTheVideoFrame)
{
    // Frames 0-2: delta frames of a cut group; key frames at 3, 10 and 17;
    // frame 10 does not decode, so 11-16 wait for the key frame at 17.
    TempPath clip(".exp");
    CLIP_OPTIONS o;
    o.file.model = "VM3300";
    o.width = 176, o.height = 144;
    o.frames = 24;
    o.gop = 7;
    o.leadDeltas = 3;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), o, &res)) << res.error;
    ASSERT_EQ(res.videoFrames, 24);
    uint32_t record18 = 0;  // the record index framemd5 gives frame 18
    for (size_t i = 0, video = 0; i < res.records.size(); ++i) {
        if (res.records[i].type != 1)
            continue;
        if (video == 10) {
            ASSERT_TRUE(FlipPayloadByte(clip.str(), res.records[i], 0));
        }
        if (video == 18)
            record18 = uint32_t(i + 1);
        ++video;
    }

    const CliRun full = RunCli("framemd5 " + clip.str());
    ASSERT_EQ(full.code, 0) << full.err;
    const auto frames = ByFrame(full.out);
    for (long long f = 0; f < 24; ++f)
        EXPECT_EQ(frames.count(f), f < 3 || (f >= 10 && f < 17) ? 0u : 1u) << f;
    ASSERT_EQ(frames.count(18), 1u);
    EXPECT_EQ(frames.at(18)[1], std::to_string(record18));  // the record index stays
    EXPECT_NE(full.err.find("14 pictures from 24 video frames"), std::string::npos) << full.err;
    const std::string md5 = frames.at(18)[3];

    // A range names the same frames.
    const CliRun range = RunCli("framemd5 --from 18 --to 18 " + clip.str());
    EXPECT_EQ(Lines(range.out), std::vector<std::string>{"18 " + std::to_string(record18) + " 176x144 " + md5});
    EXPECT_EQ(RunCli("framemd5 --from 11 --to 16 " + clip.str()).out, "");
    const auto json = ParseCliJson(RunCli("framemd5 --json --from 18 --to 18 " + clip.str()).out);
    ASSERT_EQ(json["pictures"].size(), 1u);
    EXPECT_EQ(json["pictures"][0]["frame"], 18);
    EXPECT_EQ(json["pictures"][0]["record"], record18);

    // frames: the picture of frame 18 under its number; --every counts frames
    // (0, 5, 10, 15, 20: only 5 and 20 give pictures).
    TempDir yuv;
    ASSERT_EQ(RunCli("frames --from 18 --to 18 --format yuv -o " + yuv.str() + " " + clip.str(), "TZ=UTC").code, 0);
    ASSERT_EQ(yuv.Names().size(), 1u);
    EXPECT_NE(yuv.Names()[0].find("_000018_176x144.yuv"), std::string::npos) << yuv.Names()[0];
    EXPECT_EQ(Md5Hex(ReadRawFile(yuv / yuv.Names()[0])), md5);
    TempDir every;
    ASSERT_EQ(RunCli("frames --every 5 --format bmp -o " + every.str() + " " + clip.str(), "TZ=UTC").code, 0);
    const std::vector<std::string> names = every.Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("_000005.bmp"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("_000020.bmp"), std::string::npos) << names[1];

    // snapshot saves the JPEG frames writes for frame 18; print prints it.
    TempDir jpg, shot;
    ASSERT_EQ(RunCli("frames --from 16 --to 19 -o " + jpg.str() + " " + clip.str(), "TZ=UTC").code, 0);
    ASSERT_EQ(jpg.Names().size(), 3u);  // 16 gives no picture
    const CliRun snapshot = RunCli("snapshot --utc --frame 18 -o " + shot.str() + " " + clip.str());
    ASSERT_EQ(snapshot.code, 0) << snapshot.err;
    // The snapshot carries its comment segment (FF FE, length) after the
    // JPEG's first marker; without it, it is the frames JPEG.
    std::vector<uint8_t> shotJpeg = ReadRawFile(snapshot.out.substr(0, snapshot.out.find('\n')));
    ASSERT_GT(shotJpeg.size(), 6u);
    ASSERT_EQ(shotJpeg[2], 0xFF);
    ASSERT_EQ(shotJpeg[3], 0xFE);
    shotJpeg.erase(shotJpeg.begin() + 2, shotJpeg.begin() + 4 + (shotJpeg[4] << 8 | shotJpeg[5]));
    EXPECT_EQ(shotJpeg, ReadRawFile(jpg / jpg.Names()[1]));
    EXPECT_NE(jpg.Names()[1].find("_000018.jpg"), std::string::npos) << jpg.Names()[1];
    TempPath page(".pdf");
    EXPECT_EQ(RunCli("print --frame 18 -o " + page.str() + " " + clip.str()).code, 0);
    EXPECT_FALSE(ReadRawFile(page.str()).empty());

    // A frame without a picture, and one past the end: exit 1, saying which.
    const struct {
        const char* command;
        int frame;
        const char* says;
    } refusals[] = {
        {"snapshot", 12, "frame 12 gives no picture"},
        {"print", 10, "frame 10 gives no picture: it does not decode"},
        {"snapshot", 1, "frame 1 gives no picture: no key frame before it decodes"},
        {"print", 24, "no frame 24: the clip has 24 video frames"},
    };
    for (const auto& r : refusals) {
        const std::string out = std::string(r.command) == "print" ? page.str() : shot.str();
        const CliRun run = RunCli(std::string(r.command) + " --frame " + std::to_string(r.frame) + " -o " + out + " " +
                                  clip.str());
        EXPECT_EQ(run.code, 1) << r.command << " " << r.frame;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
}
