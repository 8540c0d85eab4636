// quorvex-cli play: plays a clip in real time through the playback thread,
// the clock and the steps as the program does, with a console view, the
// real audio device and the render path drawing off-screen.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/audio/audio_player_sink.h"
#include "app/cli/bmp_writer.h"
#include "app/cli/commands.h"
#include "app/cli/console_view.h"
#include "app/cli/language_file.h"
#include "app/cli/recording_times.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted = true; }

// The audio side for --no-audio: takes every payload and plays nothing.
class CSilentAudio : public CAudioSink {
public:
    int PlayTimedFrame(uint32_t, const uint8_t*, int, const TIME_STAMP&,
                       const AUDIO_FORMAT_WORDS&, int) override
    {
        return 1;
    }
    int PlayFrame(uint32_t, const uint8_t*, int, const AUDIO_FORMAT_WORDS&, int) override { return 1; }
    uint32_t QueuedBuffers() override { return 0; }
    TIME_STAMP PlayingStamp() override { return {}; }
    void Pause() override {}
    void Restart() override {}
    void ResetOutput(uint32_t, uint32_t, bool) override {}
};

int Usage()
{
    std::fprintf(stderr, "usage: quorvex-cli play CLIP [--no-audio] [--check] [--date-order dmy|mdy]"
                         " [--trace FILE]"
                         " [--snapshot-every N DIR]\n");
    return 2;
}

}  // namespace

int RunPlay(int argc, char** argv)
{
    std::string path, tracePath, snapshotDir;
    bool noAudio = false, check = false;
    TIME_OPTIONS times;
    long snapshotEvery = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-audio") {
            noAudio = true;
        } else if (a == "--check") {
            check = true;
        } else if (a == "--date-order") {
            bool bad = false;
            TakeTimeOption(argc, argv, &i, &times, &bad);
            if (bad)
                return Usage();
        } else if (a == "--trace" && i + 1 < argc) {
            tracePath = argv[++i];
        } else if (a == "--snapshot-every" && i + 2 < argc) {
            snapshotEvery = std::strtol(argv[++i], nullptr, 10);
            snapshotDir = argv[++i];
            if (snapshotEvery <= 0)
                return Usage();
        } else if (a.rfind("--", 0) != 0 && path.empty()) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty())
        return Usage();
    if (access(path.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }

    std::FILE* trace = nullptr;
    if (!tracePath.empty() && !(trace = std::fopen(tracePath.c_str(), "w"))) {
        std::fprintf(stderr, "quorvex-cli: cannot write %s\n", tracePath.c_str());
        return 2;
    }

    CConsoleView view(isatty(STDERR_FILENO) != 0, FindLanguageFile("english.ini"));
    std::unique_ptr<CAudioSink> audio;
    if (noAudio)
        audio = std::make_unique<CSilentAudio>();
    else
        audio = std::make_unique<CAudioPlayerSink>();
    CPlayerCore core(view, *audio, CreateVideoDecoders());

    std::atomic<bool> ended{false};
    long shownFrames = 0;
    bool started = false;
    std::chrono::steady_clock::time_point firstStep;
    std::chrono::steady_clock::time_point opened;
    std::atomic<double> firstPictureMs{-1.0};
    core.Thread().SetStepObserver([&](const STEP_TRACE& t) {
        const auto now = std::chrono::steady_clock::now();
        if (!started) {
            started = true;
            firstStep = now;
        }
        if (trace) {
            std::fprintf(trace, "%.3f %u %u:%u %d %d %u %d %d\n",
                         std::chrono::duration<double, std::milli>(now - firstStep).count(),
                         t.recordIndex, t.stamp.high, t.stamp.low, t.delayMs, t.driftMs,
                         t.queuedBuffers, t.shown, t.result);
        }
        if (t.shown == 1) {
            const long n = shownFrames++;
            if (firstPictureMs.load() < 0)
                firstPictureMs = std::chrono::duration<double, std::milli>(now - opened).count();
            if (snapshotEvery > 0 && n % snapshotEvery == 0) {
                int w = 0, h = 0;
                const auto pixels = core.Pane().Snapshot(&w, &h);
                char name[64];
                std::snprintf(name, sizeof name, "/pane_%06ld.bmp", n);
                WriteBmp24(snapshotDir + name, pixels.data(), w, h);
            }
        }
        if (t.result == 0)
            ended = true;
    });

    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    core.SetDateFormat(times.dateOrder);
    core.Start();
    if (check)
        core.SetIntegrityCheck(true);
    opened = std::chrono::steady_clock::now();
    core.OpenCurrentPath(path);

    // The run ends with the pause that follows a step that returned 0 (end of
    // clip, integrity failure, unreadable data), or a refused file.
    while (!g_interrupted.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (view.SawInvalid())
            break;
        if (ended.load() && !core.Thread().Playing())
            break;
    }
    core.Shutdown();
    view.EndStatus();
    if (trace)
        std::fclose(trace);

    if (firstPictureMs.load() >= 0)
        std::fprintf(stderr, "quorvex-cli: first picture %.0f ms after open; %ld frames shown\n",
                     firstPictureMs.load(), shownFrames);
    if (g_interrupted.load()) {
        std::fprintf(stderr, "quorvex-cli: interrupted\n");
        return 130;
    }
    if (view.SawInvalid())
        return 2;
    if (view.SawWatermark())
        return 3;
    return 0;
}
