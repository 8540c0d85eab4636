// A storm of random commands against a playing clip: no crash, no
// deadlock, no flush that runs into its 10 s bound.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/playback/player_core.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/playback/engine_fakes.h"

using namespace std::chrono_literals;

// Two small clips of 100 frames each are written, differing only in their model option. Random
// commands then run against one player until the deadline, with no check on what is shown. The
// test fails if any command takes 2 s or more, if shutdown takes 3 s or more, or if too few
// commands ran.
TEST(EngineStress, RandomCommandStorm)
{
    TempPath clips[2];
    for (int c = 0; c < 2; ++c) {
        CExportWriter w;
        EXPORT_FILE_OPTIONS opt;
        opt.model = c ? "VM3300" : "QM2070";
        ASSERT_TRUE(w.Create(clips[c].str(), opt));
        for (int i = 0; i < 100; ++i) {
            // Frames are 40 ms apart. For example, i = 27 gives 1,080,000 µs, so time is 51 and
            // micros is 80000.
            const uint32_t us = uint32_t(i) * 40000;
            // Every fifth frame is preceded by a 600-byte audio record with the same stamp and
            // tick.
            if (i % 5 == 0) {
                EXPORT_RECORD a;
                a.type = 2, a.tickLow = uint32_t(i + 1), a.time = 50 + us / 1000000, a.micros = us % 1000000;
                const auto p = Bytes(600, uint8_t(i));
                w.Write(a, p.data(), p.size());
            }
            EXPORT_RECORD v;
            // Kind 0 falls on frames 0, 10, 20 and so on, the pattern the engine tests use for key
            // frames; the rest are kind 1.
            v.type = 1, v.kind = i % 10 ? 1 : 0, v.width = 352, v.height = 288;
            v.tickLow = uint32_t(i + 1), v.time = 50 + us / 1000000, v.micros = us % 1000000;
            const auto p = Bytes(100, uint8_t(i));
            w.Write(v, p.data(), p.size());
        }
        // The clip is unusable unless Finish succeeds, so the test stops here on failure.
        ASSERT_TRUE(w.Finish());
    }

    RecordingView view;
    FakeAudio audio;
    audio.queued = 3;
    CPlayerCore core(view, audio, std::make_unique<FlatVideo>());
    core.Start();
    // The fixed seed repeats the same command sequence on every run, although the thread timing
    // still varies.
    std::mt19937 rng(1234);
    // If the variable is not a number, atoi returns 0, so the loop never runs and the check that
    // more than 100 commands ran fails.
    const char* durationEnv = std::getenv("QUORVEX_STRESS_SECONDS");
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::seconds(durationEnv ? std::atoi(durationEnv) : 15);
    int commands = 0;
    while (std::chrono::steady_clock::now() < until) {
        const auto before = std::chrono::steady_clock::now();
        // Fourteen cases, with Play drawn for two of them, so it comes twice as often as any other
        // command.
        switch (rng() % 14) {
        case 0: core.OpenCurrentPath(clips[rng() % 2].str()); break;
        case 1: case 2: core.Play(); break;
        case 3: core.Pause(); break;
        case 4: core.SeekPercent(int(rng() % 101)); break;
        case 5: core.First(); break;
        case 6: core.Last(); break;
        case 7: core.Stop(); break;
        case 8: core.SetIntegrityCheck(rng() % 2); break;
        case 9: core.Thread().Post(MSG_CONTROL, CONTROL_REPAINT); break;
        case 10: core.StepFrame(rng() % 2 ? 1 : -1); break;
        // Targets run to 109, past the clip's 100 frames, so seeks beyond the end are exercised
        // too.
        case 11: core.ExactSeek(int(rng() % 110)); break;
        // The speed is one of 1, 2, 4, 8, 16 or 32.
        case 12: core.SetSpeed(1 << (rng() % 6)); break;
        case 13: core.ExactSeekPercent(int(rng() % 101)); break;
        }
        // The window's own calls (close, reset) wait for a running step;
        // none may come near the flush's 10 s bound.
        ASSERT_LT(std::chrono::steady_clock::now() - before, 2s) << "command " << commands;
        ++commands;
        // A sleep of 0 to 39 ms lets playback steps run between commands and varies how the two
        // threads interleave.
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
    }
    const auto before = std::chrono::steady_clock::now();
    core.Shutdown();
    // Shutdown must also finish well inside the flush bound.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    // With sleeps averaging about 20 ms, a 15 s run issues several hundred commands, so this fails
    // only if commands hang or the run is shortened.
    EXPECT_GT(commands, 100);
    // The integrity check is switched on and off at random, but no payload is damaged here, so no
    // watermark notice may appear.
    EXPECT_EQ(view.Count("MESSAGE/WATERMARK"), 0);
}
