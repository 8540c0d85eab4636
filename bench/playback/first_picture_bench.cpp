// Open to first picture: a fresh player core opens the clip and the time
// to the first pane change that holds a picture is taken, as a window would
// show it. Runs with the audio device (SDL, SDL_AUDIODRIVER chooses) or
// with a silent sink, several opens each, and prints min, median and max.
// Also the time from the first picture to the end of the second step that
// shows one, which the pacing decides. With --after, each run first opens that clip, waits for its
// picture and then opens CLIP: the re-open of another clip.
//   bench_first_picture CLIP [--runs N] [--no-audio] [--after CLIP0]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/audio_player_sink.h"
#include "app/audio/silent_audio.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the pane first and second changes while it holds a picture,
// from the open's start of playing on (the previous clip's last steps end
// before it).
class CTimingView : public CPlayerView {
public:
    void ShowTransport(TransportState state) override
    {
        if (state == TransportState::Playing && m_waitOpen.exchange(false))
            m_counting = true;
    }
    std::string GetString(const std::string&, const std::string&, const std::string& def) override { return def; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void PaneChanged() override
    {
        if (!m_counting.load() || !m_core || !m_core->Render().HasHeldPicture())
            return;
        const Clock::time_point now = Clock::now();
        if (m_pictures.fetch_add(1) == 0)
            m_first = now;
    }
    void StepDone(const STEP_TRACE& step)
    {
        if (!m_counting.load() || step.shown != 1)
            return;
        const Clock::time_point now = Clock::now();
        if (m_shownSteps.fetch_add(1) == 1)
            m_second = now;
    }
    bool Done() const { return m_pictures.load() >= 1 && m_shownSteps.load() >= 2; }
    CPlayerCore* m_core = nullptr;
    std::atomic<bool> m_waitOpen{true}, m_counting{false};
    std::atomic<int> m_pictures{0}, m_shownSteps{0};
    Clock::time_point m_first, m_second;
};

struct RUN {
    double firstMs = -1, nextMs = -1, secondMs = -1;
};

RUN OpenOnce(const std::string& clip, const std::string& before, bool audioOn)
{
    CTimingView view;
    std::unique_ptr<CAudioSink> audio;
    if (audioOn)
        audio = std::make_unique<CAudioPlayerSink>();
    else
        audio = std::make_unique<CSilentAudio>();
    RUN run;
    {
        CPlayerCore core(view, *audio, CreateVideoDecoders());
        view.m_core = &core;
        core.Thread().SetStepObserver([&view](const STEP_TRACE& step) { view.StepDone(step); });
        core.Start();
        if (!before.empty()) {
            core.OpenCurrentPath(before);
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(3);
            while (!view.Done() && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // playing
            view.m_counting = false;
            view.m_pictures = 0;
            view.m_shownSteps = 0;
            view.m_waitOpen = true;
        }
        const Clock::time_point opened = Clock::now();
        core.OpenCurrentPath(clip);
        const Clock::time_point limit = opened + std::chrono::seconds(3);
        while (!view.Done() && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (view.m_pictures.load() >= 1)
            run.firstMs = std::chrono::duration<double, std::milli>(view.m_first - opened).count();
        if (view.Done()) {
            run.nextMs = std::chrono::duration<double, std::milli>(view.m_second - view.m_first).count();
            run.secondMs = std::chrono::duration<double, std::milli>(view.m_second - opened).count();
        }
        core.Shutdown();
        view.m_core = nullptr;
    }
    return run;
}

void Print(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("%-28s no picture\n", what);
        return;
    }
    std::printf("%-28s min %7.1f  median %7.1f  max %7.1f ms  (%zu runs)\n", what, v.front(), v[v.size() / 2],
                v.back(), v.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_first_picture CLIP [--runs N] [--no-audio] [--after CLIP0]\n");
        return 2;
    }
    const std::string clip = argv[1];
    int runs = 10;
    bool audioOn = true;
    std::string before;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-audio"))
            audioOn = false;
        else if (!std::strcmp(argv[i], "--after") && i + 1 < argc)
            before = argv[++i];
    }
    std::vector<double> first, next, second;
    for (int i = 0; i < runs; ++i) {
        const RUN r = OpenOnce(clip, before, audioOn);
        if (r.firstMs >= 0)
            first.push_back(r.firstMs);
        if (r.nextMs >= 0) {
            next.push_back(r.nextMs);
            second.push_back(r.secondMs);
        }
    }
    const char* what = before.empty() ? (audioOn ? "open to first picture, audio" : "open to first picture")
                                      : (audioOn ? "re-open to first picture, audio" : "re-open to first picture");
    Print(what, first);
    Print("first to second picture", next);
    Print("open to second picture", second);
    return 0;
}
