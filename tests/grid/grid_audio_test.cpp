// The grid's sound: while playing, the active view's audio records reach the
// audio sink, from the frame at the common time on and in file order; a
// pause silences it; another active view switches the source.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/audio/audio_sink.h"
#include "app/grid/grid_load.h"
#include "app/grid/grid_player.h"
#include "app/walk/clip_walk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

constexpr uint32_t kStart = 1767323045;
constexpr int64_t kStartMs = int64_t(kStart) * 1000;

struct FED {
    int codec = 0;
    TIME_STAMP stamp;
    bool operator==(const FED& o) const { return codec == o.codec && stamp.low == o.stamp.low && stamp.high == o.stamp.high; }
};

// An audio device that keeps what it is fed.
class CFedAudio : public CAudioSink {
public:
    int PlayTimedFrame(uint32_t, const uint8_t*, int codec, const TIME_STAMP& stamp, const AUDIO_FORMAT_WORDS&,
                       int) override
    {
        std::lock_guard<std::mutex> g(lock);
        fed.push_back({codec, stamp});
        return 1;
    }
    int PlayFrame(uint32_t, const uint8_t*, int, const AUDIO_FORMAT_WORDS&, int) override { return 1; }
    uint32_t QueuedBuffers() override { return 0; }
    TIME_STAMP PlayingStamp() override { return {}; }
    void Pause() override {}
    void Restart() override {}
    void ResetOutput(uint32_t, uint32_t, bool) override
    {
        std::lock_guard<std::mutex> g(lock);
        ++resets;
    }
    std::vector<FED> Fed()
    {
        std::lock_guard<std::mutex> g(lock);
        return fed;
    }
    int Resets()
    {
        std::lock_guard<std::mutex> g(lock);
        return resets;
    }
    std::mutex lock;
    std::vector<FED> fed;
    int resets = 0;
};

class CNoShow : public CGridSink {
public:
    void GridShown(const GRID_SHOWN&) override {}
    void GridTime(int64_t, bool) override {}
};

// A clip of 5 fps with a 200 ms audio record before each frame; named
// clips carry "G726" (codec 12), the others family 5's G.726 (codec 5).
GRID_CLIP MakeClip(const std::string& path, uint32_t camera, bool named)
{
    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = 176, o.height = 144, o.fps = 5, o.frames = 40, o.gop = 10;
    o.camera = camera, o.startTime = kStart, o.named = named;
    CLIP_RESULT r;
    EXPECT_TRUE(MakeExportClip(path, o, &r)) << r.error;
    SET_CLIP s;
    s.path = path;
    GRID_CLIP c;
    std::string error;
    EXPECT_TRUE(LoadGridClip(s, &c, &error)) << error;
    return c;
}

// The clip's audio records in file order, as the sink sees them.
std::vector<FED> AudioOf(const std::string& path, int codec)
{
    std::vector<FED> out;
    CClipWalker w;
    w.Run(path, {}, [&](const FRAME_RECORD& a) { out.push_back({codec, a.stamp}); });
    return out;
}

// Where fed sits in all as one run without gaps; -1 when it does not.
int RunIn(const std::vector<FED>& all, const std::vector<FED>& fed)
{
    if (fed.empty())
        return -1;
    for (size_t i = 0; i + fed.size() <= all.size(); ++i)
        if (std::equal(fed.begin(), fed.end(), all.begin() + long(i)))
            return int(i);
    return -1;
}

std::vector<GRID_CAMERA> TwoCameras(const TempDir& dir)
{
    std::vector<GRID_CAMERA> cameras(2);
    cameras[0].name = "A", cameras[1].name = "B";
    cameras[0].clips.push_back(MakeClip(dir / "a.exp", 0, false));
    cameras[1].clips.push_back(MakeClip(dir / "b.exp", 1, true));
    return cameras;
}

TEST(GridAudio, PlaysTheActiveViewFromTheFrameAtTheTimeAndStopsOnPause)
{
    TempDir dir;
    const std::vector<GRID_CAMERA> cameras = TwoCameras(dir);
    const std::vector<FED> a = AudioOf(cameras[0].clips[0].path, 5);
    const std::vector<FED> b = AudioOf(cameras[1].clips[0].path, 12);
    ASSERT_EQ(a.size(), 40u);
    ASSERT_EQ(b.size(), 40u);
    CGridModel model;
    model.SetCameras(cameras);
    model.SetViewCount(2);

    CNoShow shown;
    CFedAudio audio;
    CGridPlayer player(shown, &audio);
    player.Load(model, kStartMs + 2000);  // frame 10 of both
    player.SetActive(0);
    player.Play();
    ASSERT_TRUE(WaitFor([&] { return audio.Fed().size() >= 4; }));
    player.Pause();
    const uint64_t ticks = player.Ticks();
    ASSERT_TRUE(WaitFor([&] { return player.Ticks() > ticks + 3; }));
    const std::vector<FED> first = audio.Fed();
    // The sound of frame 10 on, nothing skipped or repeated.
    EXPECT_EQ(RunIn(a, first), 10);
    const int resets = audio.Resets();
    EXPECT_GE(resets, 1) << "a pause drops what the device holds";

    // Paused: nothing more is fed.
    const uint64_t later = player.Ticks();
    ASSERT_TRUE(WaitFor([&] { return player.Ticks() > later + 5; }));
    EXPECT_EQ(audio.Fed().size(), first.size());

    // The other view active: its sound from where the time is.
    const int64_t t = player.Time();
    player.SetActive(1);
    player.Play();
    ASSERT_TRUE(WaitFor([&] { return audio.Fed().size() >= first.size() + 3; }));
    player.Pause();
    ASSERT_TRUE(WaitFor([&] { return audio.Resets() > resets; }));
    const std::vector<FED> all = audio.Fed();
    const std::vector<FED> second(all.begin() + long(first.size()), all.end());
    const GRID_PICK pick = model.Pick(1, t);
    EXPECT_EQ(RunIn(b, second), int(pick.pos.frame)) << "from the frame shown at " << t - kStartMs << " ms";
    player.Shutdown();
}

// Commands from several threads while the sound thread feeds.
TEST(GridAudio, CommandStorm)
{
    TempDir dir;
    CGridModel model;
    model.SetCameras(TwoCameras(dir));
    model.SetViewCount(2);
    CNoShow shown;
    CFedAudio audio;
    CGridPlayer player(shown, &audio);
    player.Load(model);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            std::mt19937 rng(uint32_t(i + 1));
            for (int n = 0; n < 150; ++n) {
                switch (rng() % 7) {
                case 0:
                case 1: player.Play(); break;
                case 2: player.Pause(); break;
                case 3: player.Seek(kStartMs + int64_t(rng() % 8000)); break;
                case 4: player.Step(rng() % 2 ? 1 : -1); break;
                case 5: player.SetActive(int(rng() % 2)); break;
                default: player.SetOffset(int(rng() % 2), {int64_t(rng() % 3000), false}); break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 4));
            }
        });
    for (auto& t : threads)
        t.join();
    player.SetOffset(0, {});
    player.SetOffset(1, {});
    player.Seek(kStartMs);
    player.Play();
    const size_t fed = audio.Fed().size();
    EXPECT_TRUE(WaitFor([&] { return audio.Fed().size() > fed; }, 10000)) << "plays on after the storm";
    player.Shutdown();
}

}  // namespace
