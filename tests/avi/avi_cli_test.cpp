// quorvex-cli on AVI clips of every variant: info and verify, damaged and
// truncated files, framemd5 against libavcodec, audio and play exit codes.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/clipfiles/avi_reader.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/h264/h264_test_streams.h"
#include "tests/support/cli_run.h"
#include "tests/support/md5_hex.h"
#include "tests/support/temp_dir.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

// Base options for every test here: 20 frames, a key frame every 10 frames, the given audio
// handler (QA by default) and ext1 off. Tests change individual fields afterwards.
AVI_CLIP_OPTIONS AviOptions(int variant, uint32_t audio = AVI_AUDIO_QA)
{
    AVI_CLIP_OPTIONS s;
    s.variant = variant;
    s.frames = 20;
    s.gop = 10;
    s.audio = audio;
    s.ext1 = false;
    return s;
}

}  // namespace

TEST(AviCli, InfoAndVerifyOnEveryVariant)
{
    // Each row gives the clip's variant, audio handler (0 for none), ext1, IP camera (−1 for none)
    // and kind. It also gives the expected JSON audio name, the pcm_addressed text and the CRC
    // count verify should report.
    const struct {
        int variant;
        uint32_t audio;
        bool ext1;
        int ipCamera;
        uint32_t kind;
        const char *audioName, *pcm;
        int crcs;
    } cases[] = {
        {1, AVI_AUDIO_QA, false, -1, 2, "\"QA\"", "false", 0},
        {1, AVI_AUDIO_PCM, true, 3, 3, "\"PCM\"", "true", 0},
        {2, AVI_AUDIO_QB, true, 7, 2, "\"QB\"", "false", 0},
        {2, 0, false, -1, 4, "null", "", 0},
        {3, AVI_AUDIO_PCM, false, -1, 4, "\"PCM\"", "true", 18},
        {3, AVI_AUDIO_QA, true, -1, 3, "\"QA\"", "false", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " ext1 " << c.ext1);
        TempPath clip(".avi");
        AVI_CLIP_OPTIONS options = AviOptions(c.variant, c.audio);
        options.ext1 = c.ext1;
        options.ipCamera = c.ipCamera;
        options.kind = c.kind;
        // 30 frames at 25 a second are 1.2 s, so the first and last times printed by info differ
        // by one second.
        options.frames = 30;  // 1.2 s: two recording seconds
        AVI_CLIP_RESULT res;
        ASSERT_TRUE(MakeAviClip(clip.str(), options, &res)) << res.error;

        const CliRun info = RunCli("info --json " + clip.str());
        ASSERT_EQ(info.code, 0) << info.err;
        const std::string& j = info.out;
        EXPECT_EQ(JsonField(j, "kind"), "\"avi\"");
        EXPECT_EQ(JsonField(j, "variant"), std::to_string(c.variant));
        EXPECT_EQ(JsonField(j, "video_frames"), "30");
        EXPECT_EQ(JsonField(j, "empty_frames"), "0");
        EXPECT_EQ(JsonField(j, "width"), "352");
        EXPECT_EQ(JsonField(j, "height"), "288");
        EXPECT_EQ(JsonField(j, "standard"), "\"PAL\"");
        EXPECT_EQ(JsonField(j, "audio"), c.audioName);
        // Without audio, info reports no audio_bytes member at all; JsonField returns "<missing>"
        // for an absent member.
        if (c.audio) {
            EXPECT_EQ(JsonField(j, "pcm_addressed"), c.pcm);
            EXPECT_EQ(JsonField(j, "audio_bytes"), std::to_string(res.audioBytes));
        } else {
            EXPECT_EQ(JsonField(j, "audio_bytes"), "<missing>");
        }
        EXPECT_EQ(JsonField(j, "ext1"), c.ext1 ? "true" : "false");
        EXPECT_EQ(JsonField(j, "check_block_size"), "16");
        // An IP camera of −1 is reported as 0.
        EXPECT_EQ(JsonField(j, "ip_camera"), std::to_string(std::max(c.ipCamera, 0)));
        EXPECT_EQ(JsonField(j, "first_time"), "1767323045");
        EXPECT_EQ(JsonField(j, "last_time"), "1767323046");
        EXPECT_EQ(JsonField(j, "error"), "null");

        const CliRun verify = RunCli("verify --json " + clip.str());
        EXPECT_EQ(verify.code, 0) << verify.err;
        // Digests are checked once per key frame the writer produced. The CRC count is 0 for the
        // rows with crcs 0 and crcs + 9 otherwise, so 27 for both variant-3 rows.
        EXPECT_EQ(JsonField(verify.out, "checked_digest"), std::to_string(res.keyFrames));
        EXPECT_EQ(JsonField(verify.out, "checked_crc"), std::to_string(c.crcs + (c.crcs ? 9 : 0)));
        EXPECT_EQ(JsonField(verify.out, "failures"), "[]");
        // Even a clean verify writes exactly one line to standard error.
        EXPECT_EQ(LineCount(verify.err), 1);

        // Without --json, info prints a table that includes "variant N".
        const CliRun table = RunCli("info " + clip.str());
        EXPECT_EQ(table.code, 0);
        EXPECT_NE(table.out.find("variant " + std::to_string(c.variant)), std::string::npos);
    }
}

TEST(AviCli, VerifyListsDamagedFramesByFrameIndex)
{
    // Frames 3, 7, 11, ... are empty samples (every 4th, never a key frame);
    // key frames at 0 and 10.
    const struct {
        int variant;
        std::vector<size_t> damaged;
        int code;
        const char* failures;
    } cases[] = {
        {1, {0}, 1, "[0]"},            // digest of a variant-1 key frame
        {3, {5, 10}, 1, "[5, 10]"},    // a CRC and a digest
        {3, {13}, 1, "[13]"},          // after empty frames: the file's frame index
        {2, {5}, 0, "[]"},             // variant-2 delta frames carry no check value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " " << c.failures);
        TempPath clip(".avi");
        // Every 4th frame is an empty sample. With 20 frames and a gop of 10, the key frames are 0
        // and 10.
        AVI_CLIP_OPTIONS options = AviOptions(c.variant);
        options.emptyEvery = 4;
        AVI_CLIP_RESULT res;
        ASSERT_TRUE(MakeAviClip(clip.str(), options, &res)) << res.error;
        for (size_t f : c.damaged)
            ASSERT_TRUE(FlipAviFrameByte(clip.str(), res, f, res.videoSizes[f] - 1));
        const CliRun v = RunCli("verify --json " + clip.str());
        // Verify exits 1 when any frame fails and 0 when none does. The variant-2 row expects []
        // because the frame flipped there carries no check value.
        EXPECT_EQ(v.code, c.code) << v.err;
        EXPECT_EQ(JsonMembers(v.out, "failures", "frame"), c.failures);
        EXPECT_EQ(LineCount(v.err), 1) << v.err;
        const CliRun info = RunCli("info --json " + clip.str());
        // The empty frames info counts must equal the number the writer inserted, damage or not.
        EXPECT_EQ(JsonField(info.out, "empty_frames"), std::to_string(res.emptyFrames));
    }
}

TEST(AviCli, DamagedAndTruncatedFilesExitWithTwo)
{
    TempPath clip(".avi");
    AVI_CLIP_RESULT res;
    // A variant-3 clip with the default 20 frames and a key frame every 10.
    ASSERT_TRUE(MakeAviClip(clip.str(), AviOptions(3), &res)) << res.error;
    const auto whole = ReadRawFile(clip.str());
    std::vector<uint8_t> badHandler = whole;
    const std::string code = "QVV3";
    // Only the first occurrence of the handler code is changed, and only its first byte, which is
    // enough to make the reader refuse the file.
    const auto at = std::search(badHandler.begin(), badHandler.end(), code.begin(), code.end());
    ASSERT_NE(at, badHandler.end());
    (*at) = 'X';
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"truncated in the frames", {whole.begin(), whole.begin() + long(res.videoOffsets[12] + 5)}},
        {"truncated in the header", {whole.begin(), whole.begin() + 100}},
        {"unknown video handler", badHandler},
    };
    for (const auto& [what, bytes] : files) {
        TempPath bad(".avi");
        WriteRawFile(bad.str(), bytes);
        // For every damaged file, info, verify and framemd5 each exit 2 and name the file on
        // standard error.
        for (const char* cmd : {"info --json ", "verify --json ", "framemd5 "}) {
            const CliRun r = RunCli(cmd + bad.str());
            EXPECT_EQ(r.code, 2) << what << ": " << cmd;
            EXPECT_NE(r.err.find(bad.str()), std::string::npos) << what << ": " << r.err;
            // Selects the verify command, the one of the three whose standard error is checked for
            // a single line.
            if (cmd[0] == 'v') {
                EXPECT_EQ(LineCount(r.err), 1) << what << ": " << r.err;
            }
        }
        // The audio command exits 2 on the same files; any WAV it left behind is removed.
        EXPECT_EQ(RunCli("audio " + bad.str() + " --out " + bad.str() + ".wav").code, 2) << what;
        std::remove((bad.str() + ".wav").c_str());
    }
    // The frames read before the cut are still counted.
    TempPath cut(".avi");
    WriteRawFile(cut.str(), files[0].second);
    const CliRun v = RunCli("verify --json " + cut.str());
    // Frame 11 looks ahead at frame 12, which is cut: frame 11 fails.
    EXPECT_EQ(JsonField(v.out, "error"), "\"video frame 11 cannot be read\"");
    // Only the digests of key frames 0 and 10 were checked before the failure at frame 11.
    EXPECT_EQ(JsonField(v.out, "checked_digest"), "2");
}

TEST(AviCli, Framemd5EqualsLibavcodec)
{
    // Variants 2 and 3 carry H.264, compared with libavcodec; variant 1
    // carries family-2 MPEG-4 (word-reversed behind a prefix when checked).
    const struct {
        int variant;
        uint32_t kind;
    } cases[] = {{1, 2}, {1, 0}, {2, 2}, {2, 0}, {3, 4}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " kind " << c.kind);
        TempPath clip(".avi");
        AVI_CLIP_OPTIONS options = AviOptions(c.variant);
        options.kind = c.kind;
        options.frames = 8;
        options.gop = 4;
        AVI_CLIP_RESULT res;
        ASSERT_TRUE(MakeAviClip(clip.str(), options, &res)) << res.error;
        const CliRun run = RunCli("framemd5 " + clip.str());
        ASSERT_EQ(run.code, 0) << run.err;
        // Each output line reads "index index WxH md5".
        const auto lines = TextLines(run.out);
        ASSERT_EQ(lines.size(), 8u) << run.err;
        // For variant 1, only the prefix of each line is compared: index twice and 352x288. The
        // hash is not checked.
        if (c.variant == 1) {
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i].rfind(std::to_string(i) + " " + std::to_string(i) + " 352x288 ", 0), 0u)
                    << lines[i];
            continue;
        }
        // The writer keeps the coded pictures it wrote, and the reference decoder turns them into
        // the planar images whose hashes framemd5 must match.
        const auto refs = ReferenceDecode(res.pictures);
        ASSERT_EQ(refs.size(), 8u);
        for (size_t i = 0; i < refs.size(); ++i) {
            std::ostringstream want;
            want << i << " " << i << " " << refs[i].width << "x" << refs[i].height << " "
                 << Md5Hex(refs[i].planar);
            EXPECT_EQ(lines[i], want.str());
        }
    }
}

TEST(AviCli, AudioWritesWhatTheStepPlays)
{
    // Variant 1 with PCM: 640 bytes a frame, each passed on at once; the
    // last frame comes without audio.
    TempPath clip(".avi"), wav(".wav");
    AVI_CLIP_RESULT res;
    ASSERT_TRUE(MakeAviClip(clip.str(), AviOptions(1, AVI_AUDIO_PCM), &res)) << res.error;
    // AviOptions gives 20 frames; the last has no audio, so 19 frames of 320 16-bit samples (640
    // bytes each) are expected.
    CliRun r = RunCli("audio " + clip.str() + " --out " + wav.str());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto bytes = ReadRawFile(wav.str());
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> tone(19 * 320);
    MakeTone(tone.data(), int(tone.size()), 0, 8000);
    std::vector<uint8_t> want;
    for (int16_t s : tone)
        want.push_back(uint8_t(s)), want.push_back(uint8_t(uint16_t(s) >> 8));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), want);
    // Bytes 24 and 25 are the low half of the sample-rate field in the standard WAV header.
    EXPECT_EQ(bytes[24] | bytes[25] << 8, 8000);

    // Coded audio of every handler decodes; a clip without audio gives 1.
    for (const auto& [variant, audio] : std::vector<std::pair<int, uint32_t>>{
             {1, AVI_AUDIO_QA}, {2, AVI_AUDIO_QB}, {3, AVI_AUDIO_QA}, {3, AVI_AUDIO_PCM}}) {
        ASSERT_TRUE(MakeAviClip(clip.str(), AviOptions(variant, audio), &res)) << res.error;
        r = RunCli("audio " + clip.str() + " --out " + wav.str());
        EXPECT_EQ(r.code, 0) << variant << " " << audio << r.err;
        // More than 1000 bytes of output shows that coded audio was decoded, not only a header
        // written.
        EXPECT_GT(ReadRawFile(wav.str()).size(), 1000u) << variant << " " << audio;
    }
    ASSERT_TRUE(MakeAviClip(clip.str(), AviOptions(2, 0), &res)) << res.error;
    // A clip without audio makes the audio command exit 1, not 2.
    EXPECT_EQ(RunCli("audio " + clip.str() + " --out " + wav.str()).code, 1);
}

TEST(AviCli, PlayRunsToTheEndOrStopsWithTheRightCode)
{
    // SDL's dummy driver lets play run without an audio device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempPath clip(".avi"), trace(".trace");
    AVI_CLIP_OPTIONS options = AviOptions(3);
    options.frames = 15;
    // With 15 frames and a gop of 5, frame 5 below is a key frame.
    options.gop = 5;
    AVI_CLIP_RESULT res;
    ASSERT_TRUE(MakeAviClip(clip.str(), options, &res)) << res.error;
    CliRun r = RunCli("play " + clip.str() + " --trace " + trace.str());
    EXPECT_EQ(r.code, 0) << r.err;
    const int shown = ShownInTrace(trace.str());
    EXPECT_EQ(shown, 15);

    // A damaged key frame stops with 3 while the check is on.
    ASSERT_TRUE(FlipAviFrameByte(clip.str(), res, 5, res.videoSizes[5] - 1));
    r = RunCli("play " + clip.str() + " --no-audio --check");
    EXPECT_EQ(r.code, 3) << r.err;
    r = RunCli("play " + clip.str() + " --no-audio");
    EXPECT_EQ(r.code, 0) << r.err;

    // Cut inside the frames: the step finds the clip invalid.
    const auto whole = ReadRawFile(clip.str());
    TempPath cut(".avi");
    // Cut 5 bytes into frame 8's data; play exits 2.
    WriteRawFile(cut.str(), {whole.begin(), whole.begin() + long(res.videoOffsets[8] + 5)});
    r = RunCli("play " + cut.str() + " --no-audio");
    EXPECT_EQ(r.code, 2) << r.err;
}

TEST(AviCli, ClipWriterCommandWritesAviClips)
{
    TempPath clip(".avi");
    // QV_CLIPWRITER supplies the path of the writer command.
    const std::string writer = QV_CLIPWRITER;
    auto run = [](const std::string& cmd) {
        // Standard error is discarded. The lambda returns the exit status, or −1 if the command
        // did not exit normally.
        const int status = std::system((cmd + " 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run(writer + " " + clip.str() +
                  " --avi 2 --ipch 5 --size 352x288 --frames 10 --gop 5 --audio qb --flip-frame 5"),
              0);
    const CliRun info = RunCli("info --json " + clip.str());
    EXPECT_EQ(JsonField(info.out, "variant"), "2");
    EXPECT_EQ(JsonField(info.out, "video_frames"), "10");
    EXPECT_EQ(JsonField(info.out, "audio"), "\"QB\"");
    EXPECT_EQ(JsonField(info.out, "ext1"), "true");
    EXPECT_EQ(JsonField(info.out, "ip_camera"), "5");
    // --flip-frame 5 damages frame 5, and verify lists exactly that frame.
    EXPECT_EQ(JsonMembers(RunCli("verify --json " + clip.str()).out, "failures", "frame"), "[5]");

    EXPECT_EQ(run(writer + " " + clip.str() + " --avi 3 --frames 4 --no-audio --kind 1 --no-check"), 0);
    // With --no-check, all 4 frames are reported as unchecked.
    EXPECT_EQ(JsonField(RunCli("verify --json " + clip.str()).out, "unchecked"), "4");
    // An unsupported variant exits 1, while an unknown model or kind exits 2.
    EXPECT_EQ(run(writer + " " + clip.str() + " --avi 4"), 1);
    EXPECT_EQ(run(writer + " " + clip.str() + " --avi 1 --model QM2070"), 2);
    EXPECT_EQ(run(writer + " " + clip.str() + " --avi 1 --kind 7"), 2);
}

TEST(AviCli, FramesWritesWhatFramemd5Decodes)
{
    // Every variant, with empty samples between the pictures: frames writes
    // one file per decoded picture, named from the information block, with
    // the bytes framemd5 hashes.
    const struct {
        int variant;
        uint32_t kind;
        int ipCamera;
        uint8_t camera;
        const char* tag;
    } cases[] = {{1, 2, -1, 0, "[CH01]"}, {1, 0, -1, 2, "[CH01]"}, {2, 2, 2, 1, "[IP02]"}, {3, 4, -1, 4, "[CH05]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " kind " << c.kind);
        TempPath clip(".avi");
        AVI_CLIP_OPTIONS spec = AviOptions(c.variant);
        spec.kind = c.kind;
        spec.frames = 9;
        spec.gop = 4;
        spec.emptyEvery = 4;
        spec.ipCamera = c.ipCamera;
        // ext1 is turned on exactly when an IP camera is set.
        spec.ext1 = c.ipCamera >= 0;
        spec.camera = c.camera;
        AVI_CLIP_RESULT res;
        ASSERT_TRUE(MakeAviClip(clip.str(), spec, &res)) << res.error;
        const auto md5 = TextLines(RunCli("framemd5 " + clip.str()).out);
        // Empty samples give no picture, so framemd5 prints one line per non-empty frame.
        ASSERT_EQ(md5.size(), size_t(9 - res.emptyFrames));

        TempDir folder;
        const std::string& dir = folder.str();
        // TZ=UTC fixes the time stamps in the file names.
        const CliRun r = RunCli("frames " + clip.str() + " --format yuv --out " + dir, "TZ=UTC");
        EXPECT_EQ(r.code, 0) << r.err;
        for (size_t i = 0; i < md5.size(); ++i) {
            std::istringstream line(md5[i]);
            std::string n, index, size, sum;
            // Fields are the frame number, index, WxH size and hash; the number is zero-padded to
            // 6 digits in the file name.
            line >> n >> index >> size >> sum;
            // Kind 0 carries no information block: the panel stays empty, as
            // does the snapshot dialog's proposal made from it.
            const std::string stamp = c.kind == 0 ? "000000_000000" : "260201_030405";
            const std::string name = dir + "/" + (c.kind == 0 ? "[CH00]" : c.tag) + stamp + "_" +
                                     std::string(6 - n.size(), '0') + n + "_" + size + ".yuv";
            EXPECT_EQ(Md5Hex(ReadRawFile(name)), sum) << name;
        }
        // The folder holds exactly one file per decoded picture and nothing else.
        EXPECT_EQ(folder.Names().size(), md5.size());
    }
}
