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
#include <utility>

#include "app/audio/audio_player_sink.h"
#include "app/audio/silent_audio.h"
#include "app/cli/bmp_writer.h"
#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/progress_line.h"
#include "app/cli/console_view.h"
#include "app/cli/language_file.h"
#include "app/cli/recording_times.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"

namespace {

// Set by the signal handler and polled by the main loop every 10 ms.
std::atomic<bool> g_interrupted{false};

// Only stores the flag; stopping playback is left to the main loop.
void OnSignal(int) { g_interrupted = true; }

struct PLAY_OPTIONS {
    std::string path, tracePath;
    bool noAudio = false, check = false;
    TIME_OPTIONS times;
    // The count N and the folder; N of 0, the default, writes no snapshots.
    std::pair<long, std::string> snapshot{0, ""};  // --snapshot-every N DIR
};

int Play(const PLAY_OPTIONS& o)
{
    const std::string& path = o.path;
    const std::string& tracePath = o.tracePath;
    const bool noAudio = o.noAudio, check = o.check;
    const long snapshotEvery = o.snapshot.first;
    const std::string& snapshotDir = o.snapshot.second;
    // An unreadable file is refused with exit code 2 before any view, audio or trace is set up.
    if (access(path.c_str(), R_OK) != 0) {
        CliMessage(path, std::strerror(errno));
        return 2;
    }

    std::FILE* trace = nullptr;
    if (!tracePath.empty() && !(trace = std::fopen(tracePath.c_str(), "w"))) {
        CliMessage(tracePath, "cannot write the trace");
        return 2;
    }

    // The status line is live only when stderr is a terminal.
    CConsoleView view(isatty(STDERR_FILENO) != 0, FindLanguageFile("english.ini"));
    std::unique_ptr<CAudioSink> audio;
    // With --no-audio a silent sink stands in for the audio device.
    if (noAudio)
        audio = std::make_unique<CSilentAudio>();
    else
        audio = std::make_unique<CAudioPlayerSink>();
    CPlayerCore core(view, *audio, CreateVideoDecoders());

    // ended is atomic because the step observer sets it while the main loop polls it.
    std::atomic<bool> ended{false};
    long shownFrames = 0;
    bool started = false;
    std::chrono::steady_clock::time_point firstStep;
    std::chrono::steady_clock::time_point opened;
    std::atomic<double> firstPictureMs{-1.0};
    // Called once per playback step; trace times are milliseconds since the first step, which sets
    // started and firstStep.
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
        // Only steps that showed a picture count: with N of 3 the shown pictures 0, 3, 6 ... are
        // saved as pane_000000.bmp, pane_000003.bmp and so on.
        if (t.shown == 1) {
            const long n = shownFrames++;
            if (snapshotEvery > 0 && n % snapshotEvery == 0) {
                int w = 0, h = 0;
                const auto pixels = core.Pane().Snapshot(&w, &h);
                char name[64];
                std::snprintf(name, sizeof name, "/pane_%06ld.bmp", n);
                WriteBmp24(snapshotDir + name, pixels.data(), w, h);
            }
        }
        // A result of 0 marks the last step; the loop below still waits until playback has
        // stopped.
        if (t.result == 0)
            ended = true;
    });

    // The first picture counts when it is in the pane, before its step ends.
    view.SetPaneHook([&] {
        // Set once, the first time the render holds a picture, measured from just before the open.
        if (firstPictureMs.load() < 0 && core.Render().HasHeldPicture())
            firstPictureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
    });

    // Handlers go in before the core starts, so an interrupt during opening already ends the loop.
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    core.SetDateFormat(o.times.dateOrder);
    core.Start();
    // Switched on after Start and before the clip is opened, so the check covers the first frame.
    if (check)
        core.SetIntegrityCheck(true);
    opened = std::chrono::steady_clock::now();
    core.OpenCurrentPath(path);

    // The run ends with the pause that follows a step that returned 0 (end of
    // clip, integrity failure, unreadable data), or a refused file.
    while (!g_interrupted.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A refused file ends the run at once, without waiting for a step.
        if (view.SawInvalid())
            break;
        if (ended.load() && !core.Thread().Playing())
            break;
    }
    // The core is shut down before the pane hook is cleared and the trace closed, both of which
    // the callbacks above use.
    core.Shutdown();
    view.SetPaneHook(nullptr);
    view.EndStatus();
    if (trace)
        std::fclose(trace);

    if (firstPictureMs.load() >= 0)
        std::fprintf(stderr, "quorvex-cli: first picture %.0f ms after open; %ld frames shown\n",
                     firstPictureMs.load(), shownFrames);
    // Interruption (130) is reported ahead of a refused file (2), which is reported ahead of a
    // watermark failure (3).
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

}  // namespace

void AddPlayCommand(CLI::App& app)
{
    auto o = std::make_shared<PLAY_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("play", "play a clip in real time through the playback engine");
    cmd->add_option("CLIP", o->path, "the clip")->required()->type_name("");
    cmd->add_flag("--no-audio", o->noAudio, "play without sound");
    cmd->add_flag("--check", o->check, "check every frame's watermark while playing");
    AddTimeOptions(cmd, o->times, false);
    cmd->add_option("--trace", o->tracePath, "write one line per playback step to FILE")->type_name("FILE");
    cmd->add_option("--snapshot-every", o->snapshot, "save every Nth shown picture as BMP into DIR")
        ->type_name("N DIR")
        ->check(AtLeast(1).application_index(0));
    SetExitCodes(cmd, "  0  played to the end\n  2  the clip was refused\n"
                      "  3  a frame failed its watermark check (--check)\n  130  interrupted\n");
    SetCommandRun(cmd, [o] { return Play(*o); });
}
