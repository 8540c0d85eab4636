// quorvex-cli activity: what it prints (text, CSV, JSON with the scores),
// the cache between runs, and its errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/cli_run.h"
#include "tools/clipwriter/activity_scene.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

TEST(ActivityCli, SegmentsTimesScoresCacheAndErrors)
{
    const fs::path dir = fs::temp_directory_path() / ("qv_activity_cli_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string clip = (dir / "scene.exp").string();
    const std::string env = "QUORVEX_CACHE_DIR=" + (dir / "cache").string() + " TZ=UTC";
    ACTIVITY_SCENE scene;
    scene.objects = {{30, 70, 10, 100, 40, 48, 4, 0}};
    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = 352, o.height = 288, o.frames = 120, o.audio = false;
    o.startTime = 1767323045;  // 2026-01-02 03:04:05 UTC
    o.source = ScenePictureSource(scene);
    CLIP_RESULT r;
    ASSERT_TRUE(MakeExportClip(clip, o, &r)) << r.error;

    const CliRun json = RunCli("activity " + clip + " --json --per-frame --threads 3", env);
    ASSERT_EQ(json.code, 0) << json.err;
    const auto j = ParseCliJson(json.out);
    EXPECT_EQ(j["kind"], "export");
    EXPECT_EQ(j["video_frames"], 120);
    EXPECT_EQ(j["cached"], false);
    EXPECT_TRUE(j["region"].is_null());
    ASSERT_EQ(j["segments"].size(), 1u);
    const auto& s = j["segments"][0];
    EXPECT_NEAR(s["first_frame"].get<int>(), 30, 2);
    EXPECT_NEAR(s["last_frame"].get<int>(), 70, 2);
    EXPECT_EQ(s["first_time_utc"], "2026-01-02T03:04:06Z");  // frame 30 at 25 a second
    EXPECT_GT(s["peak"].get<double>(), s["mean"].get<double>() * 0.99);
    ASSERT_EQ(j["scores"].size(), 120u);
    EXPECT_EQ(j["scores"][10], 0.0);
    EXPECT_GT(j["scores"][50].get<double>(), 0.25);

    // The second run takes the cache and says the same; the region is printed.
    const CliRun again = RunCli("activity " + clip + " --json --per-frame", env);
    const auto k = ParseCliJson(again.out);
    EXPECT_EQ(k["cached"], true);
    EXPECT_EQ(k["segments"], j["segments"]);
    EXPECT_EQ(k["scores"], j["scores"]);
    const CliRun csv = RunCli("activity " + clip + " --csv --roi 200,0,152,288", env);
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(csv.out, "first_frame,last_frame,first_time,last_time,first_time_utc,last_time_utc,peak,mean,region\n");
    const CliRun text = RunCli("activity " + clip + " --threshold 50", env);
    EXPECT_EQ(text.out, "region all, 0 segments\n");

    struct BAD {
        const char* args;
        int code;
    } bad[] = {{"--roi 1,2,3", 2}, {"--roi 0,0,0,5", 2}, {"--json --csv", 2}, {"--threshold 0", 2}};
    for (const BAD& b : bad)
        EXPECT_EQ(RunCli("activity " + clip + " " + b.args, env).code, b.code) << b.args;
    const CliRun missing = RunCli("activity " + (dir / "none.exp").string(), env);
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("none.exp"), std::string::npos);
    // Nothing written beside the clip.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
    fs::remove_all(dir);
}
