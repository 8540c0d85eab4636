// quorvex-cli's whole-clip commands give the same bytes on one thread and on
// several: clips of several families, an AVI clip, a clip with failed
// frames, one cut inside a frame header, one with stream headers only at
// its start and one cut inside groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/clipfiles/small_clips.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

struct THREAD_CLIPS {
    std::vector<TempPath> files;
    std::vector<std::string> paths;
};

CLIP_OPTIONS Options(const char* model, int mjpeg = 0)
{
    CLIP_OPTIONS o;
    o.file.model = model;
    o.width = 176;
    o.height = 144;
    o.frames = 60;
    o.gop = 7;
    o.mjpeg = mjpeg;
    return o;
}

// Made once for every test here.
const THREAD_CLIPS& Clips()
{
    static THREAD_CLIPS* clips = [] {
        auto* c = new THREAD_CLIPS;
        c->files.reserve(10);
        auto add = [&](const char* suffix) -> const std::string& {
            c->files.emplace_back(suffix);
            c->paths.push_back(c->files.back().str());
            return c->paths.back();
        };
        CLIP_RESULT res;
        for (const char* model : {"KVRT900", "VM3300", "QM2080"})
            EXPECT_TRUE(MakeExportClip(add(".exp"), Options(model), &res)) << res.error;
        EXPECT_TRUE(MakeExportClip(add(".exp"), Options("QM2070", 420), &res)) << res.error;

        // Failed frames: a key frame and delta frames in several groups.
        const std::string& damaged = add(".exp");
        EXPECT_TRUE(MakeExportClip(damaged, Options("VM3300"), &res)) << res.error;
        int video = 0;
        for (const WRITTEN_RECORD& r : res.records) {
            if (r.type == 1 && (video == 7 || video == 9 || video == 30 || video == 31 || video == 58)) {
                EXPECT_TRUE(FlipPayloadByte(damaged, r, 5));
            }
            video += r.type == 1;
        }

        // A key frame the decoder cannot take, so the frames up to the next
        // one wait: the walk goes sequential from there.
        const std::string& undecodable = add(".exp");
        EXPECT_TRUE(MakeExportClip(undecodable, Options("VM3300"), &res)) << res.error;
        video = 0;
        for (const WRITTEN_RECORD& r : res.records) {
            for (uint32_t i = 0; r.type == 1 && video == 21 && i < 48; ++i)
                EXPECT_TRUE(FlipPayloadByte(undecodable, r, i));
            video += r.type == 1;
        }

        // Cut inside a frame header two thirds of the way.
        const std::string& cut = add(".exp");
        EXPECT_TRUE(MakeExportClip(cut, Options("QM2070"), &res)) << res.error;
        EXPECT_TRUE(TruncateFile(cut, res.records[res.records.size() * 2 / 3].headerOffset + 9));

        AVI_CLIP_OPTIONS avi;
        avi.width = 176;
        avi.height = 144;
        avi.frames = 40;
        avi.gop = 6;
        AVI_CLIP_RESULT ares;
        const std::string& aviPath = add(".avi");
        EXPECT_TRUE(MakeAviClip(aviPath, avi, &ares)) << ares.error;
        EXPECT_TRUE(FlipAviFrameByte(aviPath, ares, 13, 7));

        // As recorders cut them: stream headers only in the first key
        // frame; and a clip that begins with the delta frames of a group
        // and ends inside a frame.
        CLIP_OPTIONS once = Options("QM2080");
        once.gop = 4;
        once.headersOnce = true;
        EXPECT_TRUE(MakeExportClip(add(".exp"), once, &res)) << res.error;
        once.leadDeltas = 3;
        const std::string& cutGroups = add(".exp");
        EXPECT_TRUE(MakeExportClip(cutGroups, once, &res)) << res.error;
        size_t last = res.records.size() - 1;
        while (last > 0 && res.records[last].type != 1)
            --last;
        const WRITTEN_RECORD& cutIn = res.records[last - 1];  // a delta frame: its group is cut
        EXPECT_TRUE(TruncateFile(cutGroups, cutIn.payloadOffset + cutIn.payloadLength / 2));
        return c;
    }();
    return *clips;
}

void ExpectSameOnEveryThreadCount(const std::string& command)
{
    for (const std::string& clip : Clips().paths) {
        const CliRun one = RunCli(command + " --threads 1 " + clip);
        for (const char* threads : {"4"}) {
            const CliRun many = RunCli(command + " --threads " + threads + " " + clip);
            EXPECT_EQ(one.code, many.code) << command << " " << clip << " x" << threads;
            EXPECT_EQ(one.out, many.out) << command << " " << clip << " x" << threads;
            EXPECT_EQ(one.err, many.err) << command << " " << clip << " x" << threads;
        }
    }
}

// A frames run into a fresh folder: what it printed (the folder's path made
// "DIR") and the files it wrote. blocked: a name taken by a folder, so that
// writing that picture fails.
struct FRAMES_RUN {
    CliRun run;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

FRAMES_RUN RunFrames(const std::string& args, const char* threads, const std::string& clip,
                     const std::string& blocked = "")
{
    TempDir dir;
    if (!blocked.empty())
        std::filesystem::create_directory(dir / blocked);
    FRAMES_RUN r;
    r.run = RunCli("frames " + args + " --threads " + threads + " -o " + dir.str() + " " + clip, "TZ=UTC");
    for (std::string* text : {&r.run.out, &r.run.err}) {
        for (size_t at; (at = text->find(dir.str())) != std::string::npos;)
            text->replace(at, dir.str().size(), "DIR");
    }
    for (const std::string& name : dir.Names())
        r.files.emplace_back(name, name == blocked ? std::vector<uint8_t>{} : ReadRawFile(dir / name));
    return r;
}

void ExpectSameFrames(const FRAMES_RUN& one, const FRAMES_RUN& many, const std::string& what)
{
    EXPECT_EQ(one.run.code, many.run.code) << what;
    EXPECT_EQ(one.run.out, many.run.out) << what;
    EXPECT_EQ(one.run.err, many.run.err) << what;
    EXPECT_EQ(one.files.size(), many.files.size()) << what;
    EXPECT_TRUE(one.files == many.files) << what;
}

}  // namespace

TEST(CliThreads, VerifyIsTheSameOnEveryThreadCount)
{
    ExpectSameOnEveryThreadCount("verify");
    ExpectSameOnEveryThreadCount("verify --json");
    // The failures are found, in record order.
    const CliRun damaged = RunCli("verify --threads 4 " + Clips().paths[4]);
    EXPECT_EQ(damaged.code, 1) << damaged.err;
    EXPECT_NE(damaged.out.find("5 failed"), std::string::npos) << damaged.out;
}

TEST(CliThreads, Framemd5IsTheSameOnEveryThreadCount)
{
    ExpectSameOnEveryThreadCount("framemd5");
    ExpectSameOnEveryThreadCount("framemd5 --json --format yuy2");
    const CliRun undecodable = RunCli("framemd5 --threads 4 " + Clips().paths[5]);
    EXPECT_EQ(undecodable.err.find(" 0 failed"), std::string::npos) << undecodable.err;
}

TEST(CliThreads, FramesWritesTheSameFilesOnEveryThreadCount)
{
    // BMP on every family and damage, a range on the damaged clips and the
    // AVI clip, JPEG on clean, Motion JPEG, damaged and cut clips. (The first family's
    // pictures at this size are not decoded: no files.)
    const struct {
        const char* args;
        std::vector<size_t> clips;
    } cases[] = {
        {"--every 3 --format bmp", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"--from 10 --to 40 --every 4 --format yuv", {1, 4, 5, 6, 7}},
        {"", {1, 3, 4, 8, 9}},
    };
    for (const auto& c : cases) {
        for (size_t i : c.clips) {
            const std::string& clip = Clips().paths[i];
            const FRAMES_RUN one = RunFrames(c.args, "1", clip);
            ExpectSameFrames(one, RunFrames(c.args, "4", clip), clip + " " + c.args);
            EXPECT_EQ(one.files.empty(), i == 0) << clip << " " << c.args;
        }
    }
    // A picture that cannot be written ends the run there on any thread
    // count, with the same counts.
    const std::string& clip = Clips().paths[1];
    const FRAMES_RUN all = RunFrames("--format bmp", "1", clip);
    ASSERT_GT(all.files.size(), 40u);
    const std::string blocked = all.files[37].first;
    const FRAMES_RUN one = RunFrames("--format bmp", "1", clip, blocked);
    EXPECT_EQ(one.run.code, 1) << one.run.err;
    EXPECT_EQ(one.files.size(), 38u);
    ExpectSameFrames(one, RunFrames("--format bmp", "4", clip, blocked), "blocked " + blocked);
}

TEST(CliThreads, AudioIsTheSameOnEveryThreadCount)
{
    // IMA ADPCM and G.726 (whose decoder carries its state from block to
    // block), and G.726 over several of the decoding thread's batches.
    TempPath longer(".exp");
    CLIP_OPTIONS o = Options("QM2080");
    o.frames = 900;
    o.gop = 25;
    CLIP_RESULT res;
    ASSERT_TRUE(MakeExportClip(longer.str(), o, &res)) << res.error;
    ASSERT_GT(res.audioRecords, 128);  // three batches
    std::vector<std::string> clips = Clips().paths;
    clips.push_back(longer.str());
    for (const std::string& clip : clips) {
        std::vector<uint8_t> wav[2];
        CliRun runs[2];
        for (int i = 0; i < 2; ++i) {
            TempDir dir;
            runs[i] = RunCli("audio --threads " + std::string(i ? "4" : "1") + " -o " + dir.str() + "/a.wav " + clip);
            for (std::string* text : {&runs[i].out, &runs[i].err}) {
                for (size_t at; (at = text->find(dir.str())) != std::string::npos;)
                    text->replace(at, dir.str().size(), "DIR");
            }
            wav[i] = ReadRawFile(dir / "a.wav");
        }
        EXPECT_EQ(runs[0].code, runs[1].code) << clip;
        EXPECT_EQ(runs[0].out, runs[1].out) << clip;
        EXPECT_EQ(runs[0].err, runs[1].err) << clip;
        EXPECT_TRUE(wav[0] == wav[1]) << clip;
    }
}

TEST(CliThreads, ThreadCountIsChecked)
{
    for (const char* bad : {"0", "-2", "x", "1000"})
        EXPECT_EQ(RunCli(std::string("verify --threads ") + bad + " " + Clips().paths[0]).code, 2) << bad;
}
