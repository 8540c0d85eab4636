// The activity scan of the clip writer's known scenes, through the headless
// tool's own scan (the group pool, the model and the cache): every object's
// time on view is found, noise and lighting alone give nothing, a region
// leaves out what is outside it, thread counts agree, and the cache is used
// only while the clip is the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/activity/activity_segments.h"
#include "app/activity/activity_walk.h"
#include "app/cli/activity_scan.h"
#include "tools/clipwriter/activity_scene.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

namespace {

class ActivityScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("qv_activity_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "cache");
        ::setenv("QUORVEX_CACHE_DIR", (m_dir / "cache").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QUORVEX_CACHE_DIR");
        fs::remove_all(m_dir);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// How a scene clip is written.
struct SCENE_CLIP {
    const char* name;
    const char* model;
    int width = 352, height = 288;
    int frames = 200;
    bool mpeg4 = false;
    int mjpeg = 0;
    int avi = 0;         // AVI variant, 0 for an export clip
    int leadDeltas = 0;  // cut in a group: the clip begins with delta frames
    bool headersOnce = false;
    bool interlaced = false;
};

bool WriteScene(const std::string& path, const SCENE_CLIP& c, const ACTIVITY_SCENE& scene, std::string* error)
{
    if (c.avi) {
        AVI_CLIP_OPTIONS o;
        o.variant = c.avi, o.width = c.width, o.height = c.height, o.frames = c.frames;
        o.leadDeltas = c.leadDeltas, o.headersOnce = c.headersOnce;
        o.source = ScenePictureSource(scene);
        AVI_CLIP_RESULT r;
        const bool ok = MakeAviClip(path, o, &r);
        *error = r.error;
        return ok;
    }
    CLIP_OPTIONS o;
    o.file.model = c.model;
    o.width = c.width, o.height = c.height, o.frames = c.frames;
    o.audio = false;
    o.mpeg4 = o.named = c.mpeg4;
    o.mjpeg = c.mjpeg;
    o.leadDeltas = c.leadDeltas, o.headersOnce = c.headersOnce;
    o.source = ScenePictureSource(scene);
    CLIP_RESULT r;
    const bool ok = MakeExportClip(path, o, &r);
    *error = r.error;
    return ok;
}

std::vector<ACTIVITY_SEGMENT> Segments(const ACTIVITY_SCAN& scan)
{
    SEGMENT_PARAMS p;
    p.minFrames = 5;
    return FindSegments(scan.scores, p);
}

TEST_F(ActivityScanTest, EveryObjectIsFoundWithinTwoFramesInEveryCoding)
{
    const std::vector<SCENE_CLIP> clips = {
        {"h264.exp", "QM2070"},
        {"mpeg4.exp", "QM2080", 352, 288, 200, true},
        {"mjpeg.exp", "QM2080", 352, 288, 120, false, 420},
        {"avi.avi", "", 352, 288, 200, false, 0, 3},
        // Cut in a group with the headers only in the first key frame: the
        // first 7 frames give no picture and frame numbers still count them.
        {"cut.exp", "QM2070", 352, 288, 200, false, 0, 0, 7, true},
        {"d1.exp", "QM2070", 704, 576, 90, false, 0, 0, 0, false, true},
    };
    for (const SCENE_CLIP& c : clips) {
        SCOPED_TRACE(c.name);
        ACTIVITY_SCENE scene;
        scene.noise = 4, scene.light = 20, scene.interlaced = c.interlaced;
        const int s = c.width / 352;  // D1 objects twice as large
        // Drawn frames; a clip cut in a group loses the first gop - leadDeltas.
        const int cut = c.leadDeltas ? 25 - c.leadDeltas : 0;
        scene.objects = {{30 + cut, 60 + cut, 10, 100, 40 * s, 48 * s, 4 * s, 0},
                         {c.frames / 2 + 25 + cut, c.frames - 15 + cut, 200 * s, 20 * s, 32 * s, 32 * s, 0, 3 * s}};
        std::string error;
        ASSERT_TRUE(WriteScene(Path(c.name), c, scene, &error)) << error;
        ACTIVITY_SCAN_RUN run;
        ScanClipActivity(Path(c.name), ACTIVITY_PARAMS{}, 4, false, &run);
        ASSERT_TRUE(run.end.complete) << run.end.error;
        ASSERT_EQ(run.scan.scores.size(), size_t(c.frames));
        if (c.leadDeltas) {
            EXPECT_EQ(run.scan.scores[0], kNoActivityScore);
            EXPECT_EQ(run.scan.scores[size_t(c.leadDeltas)], 0);
        }
        const std::vector<ACTIVITY_SEGMENT> found = Segments(run.scan);
        ASSERT_EQ(found.size(), scene.objects.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].first, scene.objects[i].first - cut, 2) << "object " << i;
            EXPECT_NEAR(found[i].last, scene.objects[i].last - cut, 2) << "object " << i;
        }
    }
}

TEST_F(ActivityScanTest, NoiseAndLightingAloneGiveNoSegment)
{
    ACTIVITY_SCENE scene;
    scene.noise = 10, scene.light = 40, scene.lightPeriod = 200;
    std::string error;
    ASSERT_TRUE(WriteScene(Path("quiet.exp"), {"quiet.exp", "QM2070", 352, 288, 300}, scene, &error)) << error;
    ACTIVITY_SCAN_RUN run;
    ScanClipActivity(Path("quiet.exp"), ACTIVITY_PARAMS{}, 2, false, &run);
    ASSERT_TRUE(run.end.complete) << run.end.error;
    SEGMENT_PARAMS loose;
    loose.threshold = 5;  // 0.05 %, a fifth of the default
    EXPECT_TRUE(FindSegments(run.scan.scores, loose).empty());
}

TEST_F(ActivityScanTest, RegionLeavesOutTheObjectOutsideIt)
{
    ACTIVITY_SCENE scene;
    scene.objects = {{30, 60, 20, 40, 40, 40, 0, 2}, {100, 140, 250, 150, 40, 40, -1, 0}};
    std::string error;
    ASSERT_TRUE(WriteScene(Path("two.exp"), {"two.exp", "QM2070", 352, 288, 170}, scene, &error)) << error;
    ACTIVITY_PARAMS left;
    left.roi = {0, 0, 176, 288};
    ACTIVITY_SCAN_RUN all, part;
    ScanClipActivity(Path("two.exp"), ACTIVITY_PARAMS{}, 4, false, &all);
    ScanClipActivity(Path("two.exp"), left, 4, false, &part);
    EXPECT_EQ(Segments(all.scan).size(), 2u);
    const std::vector<ACTIVITY_SEGMENT> found = Segments(part.scan);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].first, 30, 2);
    EXPECT_NEAR(found[0].last, 60, 2);
}

TEST_F(ActivityScanTest, ThreadCountsGiveTheSameScoresAndTheCacheFollowsTheFile)
{
    ACTIVITY_SCENE scene;
    scene.objects = {{20, 150, 0, 60, 48, 48, 2, 1}};
    std::string error;
    const std::string clip = Path("groups.exp");
    ASSERT_TRUE(WriteScene(clip, {"groups.exp", "QM2070", 352, 288, 200}, scene, &error)) << error;
    ACTIVITY_SCAN_RUN one, four;
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, 1, false, &one);
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, 4, false, &four);
    ASSERT_TRUE(one.end.complete && four.end.complete);
    EXPECT_EQ(one.scan.scores, four.scan.scores);
    EXPECT_EQ(one.scan.times, four.scan.times);

    // Made once, then used; another region is another scan.
    ACTIVITY_SCAN_RUN first, again, region;
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, 4, true, &first);
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(first.cacheError.empty()) << first.cacheError;
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, 4, true, &again);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.scan.scores, one.scan.scores);
    EXPECT_EQ(again.scan.times, one.scan.times);
    ACTIVITY_PARAMS p;
    p.roi = {0, 0, 100, 100};
    ScanClipActivity(clip, p, 4, true, &region);
    EXPECT_FALSE(region.fromCache);

    // The clip written anew with the object elsewhere: scanned again.
    scene.objects[0].first = 100;
    ASSERT_TRUE(WriteScene(clip, {"groups.exp", "QM2070", 352, 288, 200}, scene, &error)) << error;
    ACTIVITY_SCAN_RUN changed;
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, 4, true, &changed);
    EXPECT_FALSE(changed.fromCache);
    EXPECT_NE(changed.scan.scores, one.scan.scores);
    // A damaged cache file is not taken.
    for (const auto& f : fs::directory_iterator(m_dir / "cache" / "activity"))
        fs::resize_file(f.path(), fs::file_size(f.path()) - 3);
    ACTIVITY_SCAN_RUN cutCache;
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, 4, true, &cutCache);
    EXPECT_FALSE(cutCache.fromCache);
    EXPECT_EQ(cutCache.scan.scores, changed.scan.scores);
}

TEST_F(ActivityScanTest, TheWindowsScanInFrameOrderGivesThePoolsScores)
{
    const std::vector<SCENE_CLIP> clips = {
        {"cut.exp", "QM2070", 352, 288, 120, false, 0, 0, 9, true},
        {"avi.avi", "", 352, 288, 120, false, 0, 3},
    };
    for (const SCENE_CLIP& c : clips) {
        SCOPED_TRACE(c.name);
        ACTIVITY_SCENE scene;
        scene.objects = {{40, 90, 10, 100, 40, 48, 4, 0}};
        std::string error;
        ASSERT_TRUE(WriteScene(Path(c.name), c, scene, &error)) << error;
        ACTIVITY_SCAN_RUN pool;
        ScanClipActivity(Path(c.name), ACTIVITY_PARAMS{}, 4, false, &pool);
        ACTIVITY_SCAN inOrder;
        ASSERT_TRUE(ScanActivityInOrder(Path(c.name), ACTIVITY_PARAMS{}, nullptr, &inOrder, &error)) << error;
        EXPECT_EQ(inOrder.scores, pool.scan.scores);
        EXPECT_EQ(inOrder.times, pool.scan.times);
        EXPECT_EQ(inOrder.fps, pool.scan.fps);
        EXPECT_EQ(inOrder.avi, pool.scan.avi);
        // Cached for the headless tool too.
        ACTIVITY_SCAN_RUN cached;
        ScanClipActivity(Path(c.name), ACTIVITY_PARAMS{}, 4, true, &cached);
        EXPECT_TRUE(cached.fromCache);
    }
    std::atomic<bool> cancel{true};
    ACTIVITY_SCAN none;
    std::string error;
    ACTIVITY_PARAMS other;
    other.roi = {0, 0, 50, 50};
    EXPECT_FALSE(ScanActivityInOrder(Path("cut.exp"), other, &cancel, &none, &error));
    EXPECT_EQ(error, "cancelled");
}

}  // namespace
