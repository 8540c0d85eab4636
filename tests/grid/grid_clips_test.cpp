// The grid on clips the clip writer makes with known recording times: four
// cameras (one starting 3 s later, one with a gap, one of two clips in a
// row); at chosen times every view's picture is the one framemd5 gives for
// the frame recorded last at or before that time; steps, offsets and a
// clip boundary; a command storm with four views.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

#include "app/grid/grid_load.h"
#include "app/grid/grid_player.h"
#include "app/set/clip_set_model.h"
#include "app/walk/clip_walk.h"
#include "tests/support/cli_run.h"
#include "tests/support/md5_hex.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

inline void PrintTo(const GRID_POS& p, std::ostream* os) { *os << "clip " << p.clip << " frame " << p.frame; }

namespace {

constexpr uint32_t kStart = 1767323045;  // 2026-01-02 03:04:05 UTC
constexpr int64_t kStartMs = int64_t(kStart) * 1000;

bool WriteClip(const std::string& path, uint32_t camera, uint32_t start, int frames, bool headersOnce = false)
{
    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = 176, o.height = 144, o.fps = 5, o.frames = frames, o.gop = 7;
    o.camera = camera, o.startTime = start, o.audio = false, o.headersOnce = headersOnce;
    CLIP_RESULT r;
    return MakeExportClip(path, o, &r);
}

// framemd5 of a clip: frame number to MD5.
std::map<int64_t, std::string> FrameMd5(const std::string& clip)
{
    std::map<int64_t, std::string> md5;
    std::istringstream lines(RunCli("framemd5 " + clip).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        int64_t frame = -1;
        std::string record, size, hex;
        if (words >> frame >> record >> size >> hex)
            md5[frame] = hex;
    }
    return md5;
}

// The clips, their cameras and framemd5's lines, made once for the suite.
struct GRID_SET {
    TempDir dir;
    std::vector<GRID_CAMERA> cameras;
    std::map<std::string, std::map<int64_t, std::string>> md5;
    bool ok = false;
};

class GridClips : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        namespace fs = std::filesystem;
        s_set = std::make_unique<GRID_SET>();
        const std::string root = s_set->dir / "set";
        fs::create_directories(root);
        // 1: 0..6 s; 2: 3..9 s; 3: 0..2 s and 5..7 s; 4: 0..2 s then 2..4 s,
        // the stream headers only in each clip's first frame.
        if (!WriteClip(root + "/a.exp", 0, kStart, 30) || !WriteClip(root + "/b.exp", 1, kStart + 3, 30) ||
            !WriteClip(root + "/c1.exp", 2, kStart, 10) || !WriteClip(root + "/c2.exp", 2, kStart + 5, 10) ||
            !WriteClip(root + "/d1.exp", 3, kStart, 10, true) || !WriteClip(root + "/d2.exp", 3, kStart + 2, 10, true))
            return;
        // 5: an AVI clip from 1 s, timed by its stream's rate.
        AVI_CLIP_OPTIONS avi;
        avi.width = 176, avi.height = 144, avi.fps = 5, avi.frames = 15, avi.gop = 7;
        avi.camera = 4, avi.startTime = kStart + 1;
        AVI_CLIP_RESULT ar;
        if (!MakeAviClip(root + "/e.avi", avi, &ar))
            return;
        ::setenv("QUORVEX_CACHE_DIR", (s_set->dir / "cache").c_str(), 1);
        CClipSet set;
        set.Load({root}, false);
        s_set->cameras = LoadGridCameras(set.Clips());
        for (const GRID_CAMERA& c : s_set->cameras)
            for (const GRID_CLIP& clip : c.clips)
                s_set->md5[clip.path] = FrameMd5(clip.path);
        s_set->ok = true;
    }
    static void TearDownTestSuite() { s_set.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_set && s_set->ok);
        model.SetCameras(s_set->cameras);
        ASSERT_EQ(model.Cameras().size(), 5u);
        model.SetViewCount(4);
    }

    std::string Md5Of(int view, const GRID_POS& pos)
    {
        const GRID_CAMERA& c = model.Cameras()[size_t(model.View(view).camera)];
        return s_set->md5[c.clips[size_t(pos.clip)].path][pos.frame];
    }

    static std::unique_ptr<GRID_SET> s_set;
    CGridModel model;
};
std::unique_ptr<GRID_SET> GridClips::s_set;

// Keeps what each view was shown last.
class CShownViews : public CGridSink {
public:
    struct VIEW {
        GRID_PICK pick;
        std::string md5;  // of the last picture
        int64_t pictureFrame = -1;
        int pictures = 0;
    };
    void GridShown(const GRID_SHOWN& s) override
    {
        std::lock_guard<std::mutex> g(lock);
        VIEW& v = views[s.view];
        v.pick = s.pick;
        if (s.picture) {
            v.md5 = Md5Hex(s.picture->planar);
            v.pictureFrame = s.picture->frame;
            ++v.pictures;
        }
    }
    void GridTime(int64_t, bool) override {}
    VIEW View(int view)
    {
        std::lock_guard<std::mutex> g(lock);
        return views[view];
    }
    std::mutex lock;
    std::map<int, VIEW> views;
};

// Waits until every view shows its due frame (or no recording) and checks
// the pictures against framemd5.
void ExpectViewsAt(CGridPlayer& player, CShownViews& sink, GridClips& f, int64_t t, const char* what)
{
    for (int view = 0; view < f.model.ViewCount(); ++view) {
        const GRID_PICK due = f.model.Pick(view, t);
        const bool settled = WaitFor([&] {
            const auto v = sink.View(view);
            return v.pick.recording == due.recording &&
                   (!due.recording || (v.pick.pos == due.pos && v.pictureFrame == due.pos.frame));
        }, kWaitDeadlineMs);
        const auto v = sink.View(view);
        ASSERT_TRUE(settled) << what << ": view " << view << " shows frame " << v.pictureFrame << ", due "
                             << due.pos.frame;
        EXPECT_EQ(player.Time(), t) << what;
        if (due.recording) {
            EXPECT_EQ(v.pick.pos, due.pos) << what << ": view " << view;
            EXPECT_EQ(v.md5, f.Md5Of(view, due.pos)) << what << ": view " << view;
        }
    }
}

TEST_F(GridClips, EveryViewShowsTheFrameLastRecordedAtOrBeforeT)
{
    // Frames from the clips' own seconds: 5 a second, from their start.
    const GRID_PICK b = model.Pick(1, kStartMs + 4500);
    EXPECT_EQ(b.pos, (GRID_POS{0, 7}));
    EXPECT_EQ(b.frameMs, kStartMs + 4400);
    EXPECT_EQ(model.Pick(2, kStartMs + 5000).pos, (GRID_POS{1, 0}));
    const GRID_PICK gap = model.Pick(2, kStartMs + 3000);
    EXPECT_FALSE(gap.recording);
    EXPECT_EQ(gap.nextMs, kStartMs + 5000);
    EXPECT_FALSE(model.Pick(1, kStartMs + 1000).recording);

    CShownViews sink;
    CGridPlayer player(sink);
    player.Load(model, kStartMs + 1000);
    ExpectViewsAt(player, sink, *this, kStartMs + 1000, "at 1 s");
    for (int64_t at : {4500, 3000, 5100, 2300, 200, 5900}) {
        player.Seek(kStartMs + at);
        ExpectViewsAt(player, sink, *this, kStartMs + at, ("at ms " + std::to_string(at)).c_str());
    }
    // The AVI camera (1 s to 4 s) in view 0: after its end, inside, before
    // its start, going back in it.
    model.SetCamera(0, 4);
    player.SetCamera(0, 4);
    ExpectViewsAt(player, sink, *this, kStartMs + 5900, "AVI at 5.9 s");
    EXPECT_FALSE(sink.View(0).pick.recording);
    player.Seek(kStartMs + 3500);
    ExpectViewsAt(player, sink, *this, kStartMs + 3500, "AVI at 3.5 s");
    EXPECT_EQ(sink.View(0).pick.pos, (GRID_POS{0, 12}));
    for (int64_t at : {500, 2500, 1000}) {
        player.Seek(kStartMs + at);
        ExpectViewsAt(player, sink, *this, kStartMs + at, ("AVI at ms " + std::to_string(at)).c_str());
    }
}

TEST_F(GridClips, StepsOffsetsAndAClipBoundaryInOneView)
{
    CShownViews sink;
    CGridPlayer player(sink);
    player.Load(model, kStartMs + 1600);
    player.SetActive(3);
    ExpectViewsAt(player, sink, *this, kStartMs + 1600, "start");
    // View 3 steps over its clip boundary (d1's last frame is at 1.8 s);
    // the others stay in their clips.
    player.Step(+1);
    ExpectViewsAt(player, sink, *this, kStartMs + 1800, "step 1");
    player.Step(+1);
    ExpectViewsAt(player, sink, *this, kStartMs + 2000, "step 2");
    EXPECT_EQ(sink.View(3).pick.pos, (GRID_POS{1, 0}));
    EXPECT_EQ(sink.View(0).pick.pos, (GRID_POS{0, 10}));
    player.Step(-1);
    ExpectViewsAt(player, sink, *this, kStartMs + 1800, "back");
    EXPECT_EQ(sink.View(3).pick.pos, (GRID_POS{0, 9}));

    // An offset of two frames on view 0 moves it alone.
    model.SetOffset(0, {2, true});
    player.SetOffset(0, {2, true});
    ExpectViewsAt(player, sink, *this, kStartMs + 1800, "offset");
    EXPECT_EQ(sink.View(0).pick.pos, (GRID_POS{0, 11}));
    EXPECT_EQ(sink.View(3).pick.pos, (GRID_POS{0, 9}));
}

TEST_F(GridClips, PlayingCrossesTheBoundaryByItself)
{
    CShownViews sink;
    CGridPlayer player(sink);
    player.Load(model, kStartMs + 1000);
    player.Play();
    // View 3 reaches its camera's second clip while playing.
    ASSERT_TRUE(WaitFor([&] {
        const auto v = sink.View(3);
        return v.pick.recording && v.pick.pos.clip == 1 && v.pictureFrame == v.pick.pos.frame;
    }, kWaitDeadlineMs));
    EXPECT_TRUE(player.Playing());
    player.Pause();
    ASSERT_TRUE(WaitFor([&] { return !player.Playing(); }, kWaitDeadlineMs));
    ExpectViewsAt(player, sink, *this, player.Time(), "paused after playing");
}

// A view's pipeline is stopped by its flag between batches of the exact-seek
// walk, not after reading the clip to its end.
TEST_F(GridClips, AStoppedWalkEndsAtOnce)
{
    const std::string& clip = model.Cameras()[0].clips[0].path;
    std::atomic<bool> stop{true};
    CClipWalker walker;
    walker.SetStop(&stop);
    int frames = 0;
    EXPECT_FALSE(walker.RunPictures(clip, 3, 1000, [&](const FRAME_RECORD&, long long) { ++frames; }));
    EXPECT_EQ(walker.Error(), "stopped");
    EXPECT_EQ(frames, 0);
}

// Commands from several threads at once while four views decode; run under
// ThreadSanitizer by the tsan build.
TEST_F(GridClips, CommandStorm)
{
    CShownViews sink;
    CGridPlayer player(sink);
    player.Load(model);
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            std::mt19937 rng(uint32_t(i + 1));
            for (int n = 0; n < 150 && go; ++n) {
                switch (rng() % 9) {
                case 0: player.Play(); break;
                case 1: player.Pause(); break;
                case 2: player.Seek(kStartMs + int64_t(rng() % 9000)); break;
                case 3: player.Step(rng() % 2 ? 1 : -1); break;
                case 4: player.SetActive(int(rng() % 4)); break;
                case 5: player.SetOffset(int(rng() % 4), {int64_t(rng() % 5) - 2, rng() % 2 == 0}); break;
                case 6: player.SetSpeed(int(4 << (rng() % 3))); break;
                case 7: player.StepAlone(int(rng() % 4), rng() % 2 ? 1 : -1); break;
                default: player.SetCamera(int(rng() % 4), int(rng() % 4)); break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 3));
            }
        });
    for (auto& t : threads)
        t.join();
    go = false;
    const uint64_t ticks = player.Ticks();
    ASSERT_TRUE(WaitFor([&] { return player.Ticks() > ticks + 2; }, 5000));
    player.Shutdown();
    player.Play();  // after the shutdown: nothing
}

}  // namespace
