// Frame-exact navigation through the engine with the real decoders: exact
// seek to every picture equals the full decode's picture, stepping forward
// equals seeking, stepping back across a key frame, the indexed seek of the
// slider, the integrity check on every way to a picture, and the playback
// speeds.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "app/info/panel_time.h"
#include "app/playback/pacing.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/info/scoped_tz.h"
#include "tests/playback/checked_ways.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/md5_hex.h"
#include "tests/support/wait_for.h"
#include "tools/clipwriter/clip_maker.h"

using namespace std::chrono_literals;

namespace {

class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLIP_OPTIONS spec;
        spec.width = 352, spec.height = 288;
        spec.frames = 14;
        spec.gop = 5;  // key frames 0, 5, 10
        CLIP_RESULT result;
        ASSERT_TRUE(MakeExportClip(m_clip.str(), spec, &result)) << result.error;

        // The reference: every picture of a full decode in file order.
        CFrameDecodeLoop loop(PictureFormat::Yuy2);
        CClipWalker walker;
        ASSERT_TRUE(walker.Run(
            m_clip.str(),
            [&](const FRAME_RECORD& r) {
                if (loop.DecodeRecord(r) == FrameOutcome::Decoded)
                    m_reference.push_back(Md5Hex(loop.Picture(), loop.PictureSize()));
            },
            {}));
        ASSERT_EQ(m_reference.size(), 14u);

        auto video = std::make_unique<CVideoDecoders>();
        video->SelectFormat(PictureFormat::Yuy2);
        m_core = std::make_unique<CPlayerCore>(m_view, m_audio, std::move(video));
        m_core->Start();
        m_core->OpenCurrentPath(m_clip.str());
        ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Index().Complete(); }));
        m_core->Pause();
        Settle();
    }
    void TearDown() override
    {
        if (m_core)
            m_core->Shutdown();
    }
    void Settle() { ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Idle(); })); }
    std::string Held()
    {
        std::vector<uint8_t> held;
        int w = 0, h = 0;
        HeldFormat format;
        if (!m_core->Render().CopyHeldPicture(held, &w, &h, &format))
            return "none";
        return Md5Hex(held.data(), held.size());
    }

    TempPath m_clip;
    std::vector<std::string> m_reference;
    RecordingView m_view;
    FakeAudio m_audio;
    std::unique_ptr<CPlayerCore> m_core;
};

}  // namespace

TEST_F(Navigation, ExactSeekShowsEveryPictureOfTheFullDecode)
{
    for (int v : {7, 0, 13, 5, 4, 9, 1, 12, 10, 2, 3, 6, 8, 11}) {
        m_core->ExactSeek(v);
        Settle();
        EXPECT_EQ(Held(), m_reference[size_t(v)]) << "frame " << v;
        EXPECT_EQ(m_core->Thread().ShownVideoFrame(), v);
        EXPECT_FALSE(m_core->Thread().Playing());
    }
    // Past the end: the last picture.
    m_core->ExactSeek(99);
    Settle();
    EXPECT_EQ(Held(), m_reference[13]);
}

TEST_F(Navigation, SteppingForwardEqualsSeekingAndBackCrossesKeyFrames)
{
    m_core->ExactSeek(0);
    Settle();
    for (int v = 1; v < 14; ++v) {
        m_core->StepFrame(1);
        Settle();
        ASSERT_EQ(Held(), m_reference[size_t(v)]) << "forward to " << v;
    }
    // Back through two key frames (10 and 5) to the start; the slider follows.
    for (int v = 12; v >= 0; --v) {
        m_core->StepFrame(-1);
        Settle();
        ASSERT_EQ(Held(), m_reference[size_t(v)]) << "back to " << v;
        ASSERT_EQ(m_core->Thread().ShownVideoFrame(), v);
    }
    EXPECT_EQ(m_view.slider.load(), m_core->SliderPercent());
    m_core->StepFrame(-1);  // nothing before the first frame
    Settle();
    EXPECT_EQ(Held(), m_reference[0]);

    // Forward again from a cached picture, then play on from there: the
    // decoder catches up and the clip plays to its end without a failure.
    m_core->StepFrame(1);
    m_core->StepFrame(1);
    Settle();
    EXPECT_EQ(Held(), m_reference[2]);
    m_core->Play();
    ASSERT_TRUE(WaitFor([&] { return !m_core->Thread().Playing() && m_core->Thread().Idle(); }));
    EXPECT_EQ(Held(), m_reference[13]);
    EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), 0);
}

TEST_F(Navigation, IndexedSlideSeekLandsWhereTheWalkDoesWithoutTheNotice)
{
    std::mutex m;
    std::vector<uint32_t> first;  // record read first after each seek
    bool fresh = false;
    m_core->Thread().SetStepObserver([&](const STEP_TRACE& t) {
        std::lock_guard<std::mutex> lk(m);
        if (fresh && t.recordIndex) {
            first.push_back(t.recordIndex);
            fresh = false;
        }
    });
    const int total = m_core->m_nTotalFrames.load();
    for (bool useIndex : {false, true}) {
        m_core->Thread().SetSeekUsesIndex(useIndex);
        // The index is built beside playback: on a busy machine it may not
        // be ready yet, and a seek then walks (and shows the notice).
        if (useIndex) {
            ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Index().Complete(); }));
        }
        for (int target : {0, 3, total / 2, total - 2}) {
            {
                std::lock_guard<std::mutex> lk(m);
                fresh = true;
            }
            m_core->Thread().Post(MSG_CONTROL, CONTROL_SEEK, target);
            ASSERT_TRUE(WaitFor([&] {
                std::lock_guard<std::mutex> lk(m);
                return !fresh;
            }));
            m_core->Pause();
            Settle();
            // A step already running when the pause came may still report.
            ASSERT_TRUE(WaitFor([&] { return m_core->m_nStepInProgress.load() == 0; }));
        }
    }
    ASSERT_EQ(first.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(first[i], first[i + 4]) << "seek " << i;
    EXPECT_EQ(m_view.searching.load(), 4);  // the walk's seeks only

    // Beyond the end the seek fails as the header walk does, at once.
    m_core->Thread().Post(MSG_CONTROL, CONTROL_SEEK, total + 3);
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("MESSAGE/INVALIDE") == 1; }));
    EXPECT_EQ(m_view.searching.load(), 4);
}

TEST_F(Navigation, GoToTimeFindsTheFirstFrameOfThatSecond)
{
    // 25 frames a second from 2026-01-02 03:04:05 UTC: the clip's 14 frames
    // lie in its first second. A time before or after it is said, and the
    // picture stays.
    m_core->ExactSeek(13);
    Settle();
    EXPECT_EQ(Held(), m_reference[13]);
    m_core->GoToTime(1767323045);
    Settle();
    EXPECT_EQ(m_core->Thread().ShownVideoFrame(), 0);
    EXPECT_EQ(m_view.Count("MESSAGE/TIMEOUTSIDE"), 0);
    for (const time_t outside : {time_t(1767323046), time_t(1767323044)}) {
        m_core->GoToTime(outside);
        Settle();
        EXPECT_EQ(m_core->Thread().ShownVideoFrame(), 0) << outside;
    }
    EXPECT_EQ(m_view.Count("MESSAGE/TIMEOUTSIDE"), 2);
    EXPECT_EQ(Held(), m_reference[0]);
    // The entry's local text, day first, in the zone of the test.
    ScopedTz tz("UTC");
    EXPECT_FALSE(m_core->GoToLocalTime("32/01/2026", DATE_ORDER_DMY));
    ASSERT_TRUE(m_core->GoToLocalTime("02/01/2026 03:04:05", DATE_ORDER_DMY));
    Settle();
    EXPECT_EQ(m_core->Thread().ShownVideoFrame(), 0);
}

TEST(CheckedNavigation, EveryWayToADamagedExportPictureRaisesTheNotice)
{
    TempPath clip;
    CLIP_OPTIONS spec;
    spec.width = 352, spec.height = 288;
    spec.frames = 30;
    spec.gop = 5;  // key frames 0, 5, ..., 25; frame 25 begins the second second
    spec.audio = false;
    CLIP_RESULT result;
    ASSERT_TRUE(MakeExportClip(clip.str(), spec, &result)) << result.error;
    ASSERT_EQ(result.records.size(), 30u);
    // Damaged: delta frame 7 and key frame 25 (its CRC and its digest fail).
    for (size_t f : {7u, 25u})
        ASSERT_TRUE(FlipPayloadByte(clip.str(), result.records[f], result.records[f].payloadLength / 2));

    RecordingView view;
    FakeAudio audio;
    CPlayerCore core(view, audio, std::make_unique<FlatVideo>());
    core.Start();
    core.OpenCurrentPath(clip.str());
    ASSERT_TRUE(WaitFor([&] { return core.Thread().Index().Complete(); }));
    core.Pause();
    ASSERT_TRUE(SettleEngine(core));

    const auto seek = [&](int v) { core.ExactSeek(v); };
    const auto step = [&](int d) { core.StepFrame(d); };
    const std::vector<WAY_TO_A_PICTURE> ways = {
        {"exact seek", {}, [&] { seek(7); }, 7, true},
        {"exact seek beside it", {}, [&] { seek(8); }, 8, false},
        {"exact seek past a damaged key frame", {}, [&] { seek(27); }, 27, false},
        {"go to time", {}, [&] { core.GoToTime(time_t(spec.startTime) + 1); }, 25, true},
        // Stepping back from 9 decodes 5 to 8 into the cache; 7 comes from there.
        {"step back to a cached picture", [&] { seek(9), step(-1); }, [&] { step(-1); }, 7, true},
        // Read while the check was off, shown with it on.
        {"step forward to a cached picture", [&] { seek(9), step(-1), step(-1), step(-1); },
         [&] { step(1); }, 7, true},
        {"step back to a cached intact picture", [&] { seek(9), step(-1), step(-1), step(-1); },
         [&] { step(-1); }, 5, false},
        {"step forward by decoding", [&] { seek(6); }, [&] { step(1); }, 7, true},
        {"step forward by decoding, intact", [&] { seek(5); }, [&] { step(1); }, 6, false},
        {"play", [&] { seek(5); }, [&] { core.Play(); }, 7, true, 6},
    };
    ExpectEveryWayChecked(core, view, ways);
    core.Shutdown();
}

TEST(PlaybackSpeed, DelaysScaleByTheSpeed)
{
    const struct {
        int delay, quarters, expected;
    } cases[] = {{40, 4, 40}, {40, 8, 20}, {40, 32, 5}, {40, 1, 160}, {40, 2, 80}, {1, 32, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SpeedScaledDelayMs(c.delay, c.quarters), c.expected) << c.delay << "/" << c.quarters;
}

TEST(PlaybackSpeed, FastPlaysSilentlyAndNormalKeepsTheDriftBands)
{
    TempPath clip;
    CExportWriter w;
    EXPORT_FILE_OPTIONS opt;
    ASSERT_TRUE(w.Create(clip.str(), opt));
    for (int i = 0; i < 150; ++i) {
        const uint32_t us = uint32_t(i) * 40000;
        if (i % 5 == 0) {
            EXPORT_RECORD a;
            a.type = 2, a.time = 1000 + us / 1000000, a.micros = us % 1000000;
            const auto p = Bytes(600, uint8_t(i));
            w.Write(a, p.data(), p.size());
        }
        EXPORT_RECORD v;
        v.type = 1, v.kind = i % 10 ? 1 : 0, v.width = 352, v.height = 288;
        v.time = 1000 + us / 1000000, v.micros = us % 1000000;
        const auto p = Bytes(100, uint8_t(i));
        w.Write(v, p.data(), p.size());
    }
    ASSERT_TRUE(w.Finish());

    RecordingView view;
    FakeAudio audio;
    audio.queued = 100;
    auto video = std::make_unique<FlatVideo>();
    CPlayerCore core(view, audio, std::move(video));
    std::mutex m;
    std::vector<STEP_TRACE> traces;
    core.Thread().SetStepObserver([&](const STEP_TRACE& t) {
        std::lock_guard<std::mutex> lk(m);
        traces.push_back(t);
    });
    core.Start();
    core.SetSpeed(SPEED_DOUBLE);
    core.OpenCurrentPath(clip.str());
    auto count = [&] {
        std::lock_guard<std::mutex> lk(m);
        return traces.size();
    };
    ASSERT_TRUE(WaitFor([&] { return count() >= 20; }));
    {
        std::lock_guard<std::mutex> lk(m);
        for (size_t i = 2; i < traces.size(); ++i) {
            if (traces[i].shown == 1 && traces[i].pacedMs >= 0) {
                EXPECT_EQ(traces[i].pacedMs, 20) << i;
            }
        }
        traces.clear();
    }
    EXPECT_TRUE(audio.played.empty());

    // Back to the normal speed: sound again, and a drift of -350 ms turns
    // 40 ms into 50 ms as before.
    audio.SetPlaying(TIME_STAMP{0, 990});
    audio.queued = 0;  // an empty device asks for sound at once
    core.SetSpeed(SPEED_NORMAL);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(audio.m);
        return !audio.played.empty();
    }));
    audio.SetPlaying(TIME_STAMP{0, 1000});  // behind every frame still to come
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(m);
        for (const auto& t : traces) {
            if (t.delayMs > 0 && t.driftMs < -300)
                return true;
        }
        return false;
    }));
    {
        std::lock_guard<std::mutex> lk(m);
        for (const auto& t : traces) {
            if (t.delayMs > 0 && t.driftMs < -300) {
                EXPECT_EQ(t.pacedMs, 50) << "drift " << t.driftMs;
            }
        }
    }
    core.Shutdown();
}
