// quorvex-cli's command line: help, version and errors, several clips and
// folders at once, JSON that parses with null for what is unknown, and
// clips that end inside a frame header.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/clipfiles/small_clips.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

namespace {

CLIP_OPTIONS SmallOptions(const char* model = "QM2070")
{
    CLIP_OPTIONS s;
    s.file.model = model;
    s.width = 176;
    s.height = 144;
    s.frames = 6;
    s.gop = 3;
    return s;
}

std::string FirstLine(const std::string& text)
{
    const auto lines = TextLines(text);
    return lines.empty() ? "" : lines.front();
}

// Cuts the clip inside the last record's header: what is before is whole.
void CutInsideLastHeader(const std::string& clip, const CLIP_RESULT& res)
{
    const auto whole = ReadRawFile(clip);
    WriteRawFile(clip, {whole.begin(), whole.begin() + long(res.records.back().headerOffset + 5)});
}

}  // namespace

TEST(CliArgs, ExitCodesAndFirstLines)
{
    // A folder with two clips (one in a subfolder), a text file and an empty folder.
    TempDir dir, empty;
    fs::create_directory(dir.str() + "/sub");
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(dir.str() + "/a.exp", SmallOptions(), &res)) << res.error;
    ASSERT_TRUE(MakeExportClip(dir.str() + "/sub/b.EXP", SmallOptions("VM3300"), &res)) << res.error;
    WriteRawFile(dir.str() + "/notes.txt", {'x'});
    const std::string a = dir.str() + "/a.exp", b = dir.str() + "/sub/b.EXP";

    const struct {
        std::string args;
        int code;
        const char* stream;  // "out" or "err": where the first line is
        std::string first;   // the first line starts with this
    } cases[] = {
        {"--help", 0, "out", "Plays and checks the clips"},
        {"-h", 0, "out", "Plays and checks the clips"},
        {"info --help", 0, "out", "what a clip holds"},
        {"frames --help", 0, "out", "write a clip's decoded pictures"},
        {"--version", 0, "out", "quorvex-cli 0."},
        {"", 2, "err", "quorvex-cli: A subcommand is required"},
        {"frobnicate " + a, 2, "err", "quorvex-cli: unknown command 'frobnicate'"},
        {"info --bogus " + a, 2, "err", "quorvex-cli: The following argument was not expected: --bogus"},
        {"frames " + a + " --out", 2, "err", "quorvex-cli: --out"},
        {"frames " + a + " --out /tmp --every x", 2, "err", "quorvex-cli: --every: 'x' is not a whole number"},
        {"frames " + a + " --out /tmp --to -3", 2, "err", "quorvex-cli: --to: '-3' is not a whole number"},
        {"framemd5 " + a + " --format png", 2, "err", "quorvex-cli: --format: png not in"},
        {"audio " + a, 2, "err", "quorvex-cli: --out is required"},
        {"export " + a + " --out " + dir.str() + "/t.mp4 --utc --from-time '02/01/2026 03:04:05'", 0, "out",
         "exported frames 0..5"},
        {"export " + a + " --out " + dir.str() + "/t.mp4 --from-time 31/02/2026", 2, "err",
         "quorvex-cli: --from-time: '31/02/2026' is no recording time"},
        {"info " + a, 0, "out", "clip            " + a},
        {"info " + a + " " + b, 0, "out", "# " + a},
        {"verify " + dir.str(), 0, "out", "# " + a},  // b is in a subfolder
        {"verify -r " + dir.str(), 0, "out", "# " + a},
        {"verify " + a + " /nonexistent.exp " + b, 2, "out", "# " + a},
        {"info " + empty.str(), 2, "err", "quorvex-cli: " + empty.str() + ": no .exp or .avi clips"},
        {"framemd5 " + dir.str() + "/notes.txt", 2, "err", "quorvex-cli: " + dir.str() + "/notes.txt: invalid clip"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        const std::string first = FirstLine(c.stream == std::string("out") ? r.out : r.err);
        EXPECT_EQ(first.rfind(c.first, 0), 0u) << c.args << "\nfirst line: " << first;
    }

    // Several clips: one summary line at the end names the counts.
    const CliRun mixed = RunCli("verify " + a + " /nonexistent.exp " + b);
    EXPECT_EQ(TextLines(mixed.err).back(), "quorvex-cli: 3 clips: 2 passed, 0 with failed frames, 1 unreadable or damaged");
    EXPECT_EQ(TextLines(RunCli("verify -r " + dir.str()).err).back(),
              "quorvex-cli: 2 clips: 2 passed, 0 with failed frames, 0 unreadable or damaged");
}

TEST(CliArgs, JsonOfEveryCommandParsesWithNullForTheUnknown)
{
    TempDir dir;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(dir.str() + "/a.exp", SmallOptions(), &res)) << res.error;
    // A clip that holds no records at all: nothing of its pictures is known.
    {
        CExportWriter w;
        EXPORT_FILE_OPTIONS o;
        o.model = "QM2070";
        ASSERT_TRUE(w.Create(dir.str() + "/empty.exp", o)) << w.Error();
        ASSERT_TRUE(w.Finish());
    }
    // A path that needs escaping.
    const std::string odd = dir.str() + "/quote\"back\\slash\ttab.exp";
    fs::copy_file(dir.str() + "/a.exp", odd);

    const CliRun info = RunCli("info --json " + dir.str() + "/empty.exp");
    EXPECT_EQ(info.code, 0) << info.err;
    for (const char* key : {"width", "height", "standard", "codec", "audio_codec", "first_time", "last_time",
                            "duration_ms", "bank", "error"})
        EXPECT_EQ(JsonField(info.out, key), "null") << key;
    EXPECT_EQ(JsonField(info.out, "video_frames"), "0");

    const std::string quoted = "'" + odd + "'";
    for (const std::string cmd : {"info --json ", "verify --json ", "framemd5 --json "}) {
        const CliRun one = RunCli(cmd + quoted);
        ASSERT_EQ(one.code, 0) << cmd << one.err;
        const auto j = ParseCliJson(one.out);
        ASSERT_TRUE(j.is_object()) << cmd << one.out;
        EXPECT_EQ(j["path"], odd) << cmd;
        EXPECT_TRUE(j["error"].is_null()) << cmd;

        // Several clips, one unreadable: one array, the bad clip's error set.
        const CliRun set = RunCli(cmd + quoted + " /nonexistent.exp " + dir.str() + "/a.exp");
        EXPECT_EQ(set.code, 2) << cmd;
        const auto arr = ParseCliJson(set.out);
        ASSERT_TRUE(arr.is_array()) << cmd << set.out;
        ASSERT_EQ(arr.size(), 3u) << cmd;
        EXPECT_TRUE(arr[0]["error"].is_null()) << cmd;
        EXPECT_TRUE(arr[1]["error"].is_string()) << cmd;
        EXPECT_TRUE(arr[1]["kind"].is_null()) << cmd;
        EXPECT_EQ(arr[2]["path"], dir.str() + "/a.exp") << cmd;
    }
    // framemd5's pictures equal its text lines.
    const auto j = ParseCliJson(RunCli("framemd5 --json " + dir.str() + "/a.exp").out);
    const auto lines = TextLines(RunCli("framemd5 " + dir.str() + "/a.exp").out);
    ASSERT_EQ(j["pictures"].size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& p = j["pictures"][i];
        EXPECT_EQ(lines[i], std::to_string(int(p["frame"])) + " " + std::to_string(int(p["record"])) + " 176x144 " +
                                std::string(p["md5"]));
    }
    // A folder always gives an array, also of one clip.
    fs::remove(odd);
    fs::remove(dir.str() + "/empty.exp");
    EXPECT_TRUE(ParseCliJson(RunCli("verify --json " + dir.str()).out).is_array());
}

TEST(CliArgs, ClipEndingInsideAFrameHeaderIsReadUpToThere)
{
    TempDir dir;
    CLIP_OPTIONS options = SmallOptions("VM3300");
    options.frames = 8;
    CLIP_RESULT res;
    const std::string clip = dir.str() + "/cut.exp";
    ASSERT_TRUE(MakeExportClip(clip, options, &res)) << res.error;
    const auto wholeMd5 = TextLines(RunCli("framemd5 " + clip).out);
    CutInsideLastHeader(clip, res);
    const size_t lost = res.records.back().type == 1 ? 1 : 0;

    struct Case {
        std::string args;
        int code;
    };
    const Case cases[] = {
        {"verify " + clip, 2},
        {"verify --json " + clip, 2},
        {"info " + clip, 0},
        {"info --json " + clip, 0},
        {"framemd5 " + clip, 0},
        {"frames " + clip + " --format yuv --out " + dir.str(), 0},
        {"audio " + clip + " --out " + dir.str() + "/cut.wav", 0},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        int mentions = 0;
        for (size_t at = r.err.find("ends inside a frame header"); at != std::string::npos;
             at = r.err.find("ends inside a frame header", at + 1))
            ++mentions;
        EXPECT_EQ(mentions, 1) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(JsonField(RunCli("verify --json " + clip).out, "error"), "\"the file ends inside a frame header (5 bytes)\"");
    EXPECT_EQ(JsonField(RunCli("info --json " + clip).out, "error"), "null");
    EXPECT_EQ(JsonField(RunCli("info --json " + clip).out, "warning"), "\"the file ends inside a frame header (5 bytes)\"");
    // Every picture before the cut, as from the whole clip.
    const auto cutMd5 = TextLines(RunCli("framemd5 " + clip).out);
    ASSERT_EQ(cutMd5.size(), wholeMd5.size() - lost);
    for (size_t i = 0; i < cutMd5.size(); ++i)
        EXPECT_EQ(cutMd5[i], wholeMd5[i]);
    EXPECT_EQ(fs::file_size(dir.str() + "/cut.wav") > 44, true);
}
