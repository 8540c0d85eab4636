// qv-soak: plays a clip through the player core as the program does, and
// every few seconds seeks to another place, pauses and resumes. Stops at the
// end of the clip (without seeks) or after --seconds.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/audio/audio_player_sink.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"

namespace {

// Set only by OnSignal and polled by the main loop.
std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted = true; }

// Returns the default for every string lookup and prints messages to stderr.
class CQuietView : public CPlayerView {
public:
    std::string GetString(const std::string&, const std::string&, const std::string& def) override
    {
        return def;
    }
    void ShowMessage(const std::string& text, const std::string&) override
    {
        std::fprintf(stderr, "qv-soak: %s\n", text.c_str());
    }
};

int Usage()
{
    std::fprintf(stderr, "usage: qv-soak CLIP [--seek-every SECONDS] [--seconds LIMIT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    long seekEvery = 0, limit = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option without a following value falls through to Usage().
        if (a == "--seek-every" && i + 1 < argc)
            seekEvery = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--seconds" && i + 1 < argc)
            limit = std::strtol(argv[++i], nullptr, 10);
        else if (a.rfind("--", 0) != 0 && path.empty())
            path = a;
        else
            return Usage();
    }
    if (path.empty() || seekEvery < 0 || limit < 0)
        return Usage();

    CQuietView view;
    CAudioPlayerSink audio;
    CPlayerCore core(view, audio, CreateVideoDecoders());
    std::atomic<bool> ended{false};
    std::atomic<long> shown{0};
    // Counts steps that report shown==1, and marks the end when a step returns 0.
    core.Thread().SetStepObserver([&](const STEP_TRACE& t) {
        if (t.shown == 1)
            ++shown;
        if (t.result == 0)
            ended = true;
    });
    // Installed before starting, so an interrupt leaves the loop and still runs Shutdown().
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    core.Start();
    core.OpenCurrentPath(path);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::mt19937 random(1);
    long seeks = 0;
    // One cycle of seekEvery seconds: seek, play 40%, pause 20%, resume.
    const auto cycle = std::chrono::milliseconds(seekEvery * 1000);
    auto next = start + cycle;
    int phase = 0;
    while (!g_interrupted.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = Clock::now();
        if (limit > 0 && now - start >= std::chrono::seconds(limit))
            break;
        // Without seeks, stops once the end was seen and the core no longer plays.
        if (seekEvery == 0) {
            if (ended.load() && !core.Thread().Playing())
                break;
            continue;
        }
        if (now < next)
            continue;
        // With seekEvery 10: seek, pause 4 s later, resume 2 s after that, and seek again 4 s
        // later, for a 10 s cycle.
        switch (phase) {
        case 0:
            // Seeded with 1, so every run seeks to the same percentages, 0..94.
            core.SeekPercent(int(random() % 95));
            ++seeks;
            next = now + cycle * 2 / 5;
            break;
        case 1:
            core.Pause();
            next = now + cycle / 5;
            break;
        default:
            core.Play();
            next = now + cycle * 2 / 5;
            break;
        }
        phase = (phase + 1) % 3;
    }
    core.Shutdown();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr, "qv-soak: %.0f s, %ld frames shown, %ld seeks\n", seconds, shown.load(), seeks);
    // 130 follows the shell convention of 128 plus SIGINT, and is used for either signal.
    return g_interrupted.load() ? 130 : 0;
}
