// quorvex-cli info and verify on clips of every model, whole and damaged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/clipfiles/small_clips.h"
#include "tests/support/cli_run.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

CliRun Cli(const std::string& args) { return RunCli(args); }

CLIP_OPTIONS ClipOptions(const char* model, bool named = false)
{
    CLIP_OPTIONS s;
    s.file.model = model;
    s.width = 352;
    s.height = 288;
    s.frames = 20;
    s.gop = 10;
    s.named = named;
    return s;
}

}  // namespace

TEST(Cli, InfoAndVerifyOnEveryModel)
{
    const struct {
        const char* model;
        bool named;
        int family, codec, audioCodec, checkedDelta;
    } cases[] = {
        {"KVRT900", false, 2, 2, 2, 0}, {"VM3300", false, 4, 4, 4, 18},
        {"VM3308R", false, 4, 4, 4, 18}, {"QM2070", false, 5, 5, 5, 18},
        {"QM2080", true, 5, 6, 12, 18},  {"QM2010", false, 4, 4, 4, 18},
    };
    for (const auto& c : cases) {
        TempPath clip;
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(clip.str(), ClipOptions(c.model, c.named), &res)) << res.error;
        const CliRun info = Cli("info --json " + clip.str());
        ASSERT_EQ(info.code, 0) << c.model << info.err;
        const std::string& j = info.out;
        EXPECT_EQ(JsonField(j, "kind"), "\"export\"");
        EXPECT_EQ(JsonField(j, "model"), "\"" + std::string(c.model) + "\"");
        EXPECT_EQ(JsonField(j, "family"), std::to_string(c.family)) << c.model;
        EXPECT_EQ(JsonField(j, "total_records"), std::to_string(res.records.size()));
        EXPECT_EQ(JsonField(j, "records"), std::to_string(res.records.size()));
        EXPECT_EQ(JsonField(j, "video_frames"), "20");
        EXPECT_EQ(JsonField(j, "audio_records"), std::to_string(res.audioRecords));
        EXPECT_EQ(JsonField(j, "key_frames"), "2");
        EXPECT_EQ(JsonField(j, "width"), "352");
        EXPECT_EQ(JsonField(j, "height"), "288");
        EXPECT_EQ(JsonField(j, "standard"), "\"PAL\"");
        EXPECT_EQ(JsonField(j, "codec"), std::to_string(c.codec)) << c.model;
        EXPECT_EQ(JsonField(j, "audio_codec"), std::to_string(c.audioCodec)) << c.model;
        EXPECT_EQ(JsonField(j, "first_time"), "1767323045");
        EXPECT_EQ(JsonField(j, "duration_ms"), "800");
        EXPECT_EQ(JsonField(j, "error"), "null");

        const CliRun verify = Cli("verify --json " + clip.str());
        EXPECT_EQ(verify.code, 0) << c.model << verify.err;
        EXPECT_EQ(JsonField(verify.out, "checked_key"), "2") << c.model;
        EXPECT_EQ(JsonField(verify.out, "checked_delta"), std::to_string(c.checkedDelta)) << c.model;
        EXPECT_EQ(JsonField(verify.out, "failures"), "[]");
        EXPECT_EQ(LineCount(verify.err), 1);

        const CliRun table = Cli("info " + clip.str());
        EXPECT_EQ(table.code, 0);
        EXPECT_NE(table.out.find(c.model), std::string::npos);
    }
}

TEST(Cli, VerifyFindsDamagedFrames)
{
    // Records in file order: a1 v1(key) v2 ... ; flip one byte of the chosen
    // video record's payload.
    const struct {
        const char* model;
        uint32_t version, block;
        int videoIndex;  // 0-based among video records
        int code;
        const char* checkedKey;
    } cases[] = {
        {"VM3300", 2, 16, 0, 1, "2"},   // key frame, digest present
        {"VM3300", 2, 16, 3, 1, "2"},   // delta frame, CRC present
        {"VM3300", 1, 16, 3, 0, "2"},   // version 1: deltas unchecked
        {"VM3300", 2, 0, 0, 0, "0"},    // no digests: keys unchecked
        {"QM2070", 2, 0, 10, 1, "2"},   // family 5 always has digests
    };
    for (const auto& c : cases) {
        TempPath clip;
        CLIP_OPTIONS options = ClipOptions(c.model);
        options.file.formatVersion = c.version;
        options.file.keyCheckBlockSize = c.block;
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(clip.str(), options, &res)) << res.error;
        size_t recordIndex = 0;
        for (int seen = -1; recordIndex < res.records.size(); ++recordIndex) {
            if (res.records[recordIndex].type == 1 && ++seen == c.videoIndex)
                break;
        }
        ASSERT_TRUE(FlipPayloadByte(clip.str(), res.records[recordIndex], 5));
        const CliRun v = Cli("verify --json " + clip.str());
        EXPECT_EQ(v.code, c.code) << c.model << " video " << c.videoIndex << v.err;
        EXPECT_EQ(JsonField(v.out, "checked_key"), c.checkedKey);
        if (c.code == 1) {
            EXPECT_EQ(JsonMembers(v.out, "failures", "record"), "[" + std::to_string(recordIndex + 1) + "]");
            EXPECT_EQ(JsonMembers(v.out, "failures", "frame"), "[" + std::to_string(c.videoIndex) + "]");
        } else
            EXPECT_EQ(JsonField(v.out, "failures"), "[]");
        EXPECT_EQ(LineCount(v.err), 1) << v.err;
    }
}

TEST(Cli, UnreadableClipsExitWithTwo)
{
    TempPath clip;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), ClipOptions("QM2070"), &res)) << res.error;
    const auto whole = ReadRawFile(clip.str());
    const WRITTEN_RECORD& mid = res.records[res.records.size() / 2];

    std::vector<uint8_t> badModel = whole;
    badModel[14] = ' ';
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"inside a payload", {whole.begin(), whole.begin() + long(mid.payloadOffset + 3)}},
        {"inside a header", {whole.begin(), whole.begin() + long(mid.headerOffset + 7)}},
        {"blank-padded model", badModel},
        {"not a clip", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& [what, bytes] : files) {
        TempPath bad;
        WriteRawFile(bad.str(), bytes);
        // A file that ends inside a frame header is read up to there: verify
        // reports it, info warns once and gives what it read.
        const bool tail = what == std::string("inside a header");
        for (const char* cmd : {"verify --json ", "info --json ", "verify ", "info "}) {
            const CliRun r = Cli(cmd + bad.str());
            EXPECT_EQ(r.code, tail && cmd[0] == 'i' ? 0 : 2) << what << ": " << cmd;
            EXPECT_EQ(LineCount(r.err), 1) << what << ": " << r.err;
        }
        const CliRun r = Cli("verify --json " + bad.str());
        EXPECT_NE(JsonField(r.out, "error"), "null") << what;
    }
    EXPECT_EQ(Cli("verify /nonexistent.exp").code, 2);
    EXPECT_EQ(Cli("info").code, 2);
    EXPECT_EQ(Cli("frobnicate x").code, 2);
}

TEST(Cli, PlayRunsToTheEndOrStopsWithTheRightCode)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempPath clip, trace(".trace");
    CLIP_OPTIONS options = ClipOptions("QM2070");
    options.frames = 15;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(clip.str(), options, &res)) << res.error;

    CliRun r = Cli("play " + clip.str() + " --trace " + trace.str());
    EXPECT_EQ(r.code, 0) << r.err;
    const int shown = ShownInTrace(trace.str());
    EXPECT_EQ(shown, 15);

    // A damaged key frame with the check on: exit 3.
    for (size_t i = 0, seen = 0; i < res.records.size(); ++i) {
        if (res.records[i].type == 1 && res.records[i].kind == 0 && ++seen == 2) {
            ASSERT_TRUE(FlipPayloadByte(clip.str(), res.records[i], 9));
        }
    }
    r = Cli("play " + clip.str() + " --no-audio --check");
    EXPECT_EQ(r.code, 3) << r.err;
    r = Cli("play " + clip.str() + " --no-audio");
    EXPECT_EQ(r.code, 0) << r.err;

    TempPath bad;
    WriteRawFile(bad.str(), {'x'});
    r = Cli("play " + bad.str() + " --no-audio");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(Cli("play /nonexistent.exp").code, 2);
}

TEST(Cli, Framemd5RangeDecodesFromTheKeyFrameBeforeIt)
{
    for (const char* model : {"QM2070", "VM3300", "KVRT900"}) {
        TempPath clip;
        CLIP_OPTIONS s = ClipOptions(model);
        s.frames = 40;
        CLIP_RESULT r;
        ASSERT_TRUE(MakeExportClip(clip.str(), s, &r)) << r.error;
        const CliRun full = Cli("framemd5 " + clip.str());
        ASSERT_EQ(full.code, 0) << full.err;
        std::istringstream lines(full.out);
        std::string line, expected;
        while (std::getline(lines, line)) {
            const int n = std::atoi(line.c_str());
            if (n >= 13 && n <= 27)
                expected += line + "\n";
        }
        const CliRun part = Cli("framemd5 " + clip.str() + " --from 13 --to 27");
        ASSERT_EQ(part.code, 0) << part.err;
        EXPECT_EQ(part.out, expected) << model;
        // Decoded from key frame 10 to picture 27 only.
        EXPECT_NE(part.err.find("18 pictures from 18 video frames"), std::string::npos) << part.err;
    }
}

TEST(Cli, InfoReportsTheRecordIndex)
{
    TempPath clip;
    CLIP_OPTIONS s = ClipOptions("QM2070");
    CLIP_RESULT r;
    ASSERT_TRUE(MakeExportClip(clip.str(), s, &r)) << r.error;
    CliRun info = Cli("info --json " + clip.str());
    EXPECT_EQ(JsonField(info.out, "index_complete"), "true");
    EXPECT_EQ(JsonField(info.out, "key_frame_interval"), "10");
    EXPECT_EQ(JsonField(info.out, "index_records"), std::to_string(r.records.size()));

    ASSERT_EQ(truncate(clip.str().c_str(), off_t(r.records[15].payloadOffset + 3)), 0);
    info = Cli("info --json " + clip.str());
    EXPECT_EQ(JsonField(info.out, "index_complete"), "false");
    EXPECT_EQ(JsonField(info.out, "index_records"), "15");
}
