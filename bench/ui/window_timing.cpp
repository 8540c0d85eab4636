// Window timings, printed (not asserted): from a command of the window to
// the pane painting the picture it asked for, as median and worst of N
// runs: start to window shown (a new process each), opening the first clip
// (a new process each) and a second clip while one plays, slider seek,
// Shift exact seek, a frame step forward and back, a speed change; then
// the process CPU time per second of steady playback (after the open's
// background jobs: the index, the activity scan and the clip's hash).
// Usage: qv-window-timing CLIP [CLIP2] [--runs N] [--seconds S] [--size WxH|full]
// (needs a display or QT_QPA_PLATFORM=offscreen); --size resizes the window
// of the in-process timings, full makes it full screen
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/playback/thread_messages.h"
#include "app/ui/activity_panel.h"
#include "app/ui/clip_digest.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double NowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Serves the window's events until done() or timeout ms; false on timeout.
// The loop sleeps between events, as the program's own does.
bool Serve(const std::function<bool()>& done, int timeoutMs = 10000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    bool timedOut = false;
    QTimer::singleShot(timeoutMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    return !timedOut || done();
}

void ServeFor(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    Serve([&] { return Clock::now() >= end; }, ms + 1000);
}

// Watches the pane's paint events: the first one for which the armed
// condition holds ends the measurement.
class CPaintWatch : public QObject {
public:
    explicit CPaintWatch(QWidget* pane) { pane->installEventFilter(this); }
    void Arm(std::function<bool()> condition)
    {
        m_condition = std::move(condition);
        m_done = false;
        m_start = Clock::now();
    }
    bool Done() const { return m_done; }
    double ElapsedMs() const { return Ms(m_start, m_at); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_done && m_condition && m_condition()) {
            m_at = Clock::now();
            m_done = true;
        }
        return false;
    }

private:
    std::function<bool()> m_condition;
    bool m_done = false;
    Clock::time_point m_start, m_at;
};

const char* TransportName(TransportState t)
{
    return t == TransportState::Playing ? "playing" : t == TransportState::Paused ? "paused" : "stopped";
}

struct SERIES {
    const char* name;
    double target;  // ms, 0 for none
    std::vector<double> ms;
};

void Print(const SERIES& s)
{
    if (s.ms.empty()) {
        std::printf("%-34s no samples\n", s.name);
        return;
    }
    std::vector<double> v = s.ms;
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    std::printf("%-34s median %6.1f ms  worst %6.1f ms  (n=%zu)", s.name, median, v.back(), v.size());
    if (s.target > 0)
        std::printf("  target <= %.0f: %s", s.target, median <= s.target && v.back() <= s.target ? "met" : "NOT met");
    std::printf("\n");
}

// One new process: start to the window painted, then open to the first
// picture painted. Prints "shown-at MS open MS" (shown-at: the monotonic
// clock, for the parent's start time).
int RunOnce(const char* clip, double mainAt)
{
    static int argc = 1;
    static char name[] = "qv-window-timing";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CPlayerDialog dialog(QUORVEX_BUILD_DIR);
    dialog.Start();
    dialog.show();
    bool painted = false;
    CPaintWatch watch(&dialog);
    watch.Arm([&] { return painted = true; });
    if (!Serve([&] { return watch.Done(); }))
        return 1;
    QCoreApplication::processEvents();  // the rest of the window's first paint
    const double shownAt = NowMs();
    CPaintWatch pane(dialog.Pane());
    bool returned = false;
    pane.Arm([&] { return returned && dialog.Core().Render().HasHeldPicture(); });
    dialog.OpenCurrentPath(clip);
    returned = true;
    if (!Serve([&] { return pane.Done(); }))
        return 1;
    std::printf("shown-at %.3f main-at %.3f open %.3f\n", shownAt, mainAt, pane.ElapsedMs());
    std::fflush(stdout);
    dialog.RequestShutdown(QDialog::Accepted);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const double mainAt = NowMs();
    std::vector<const char*> clips;
    int runs = 20;
    double seconds = 5.0;
    bool once = false;
    const char* size = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            size = argv[++i];
        else if (!std::strcmp(argv[i], "--once"))
            once = true;
        else
            clips.push_back(argv[i]);
    }
    if (clips.empty()) {
        std::fprintf(stderr, "usage: qv-window-timing CLIP [CLIP2] [--runs N] [--seconds S] [--size WxH|full]\n");
        return 2;
    }
    if (once)
        return RunOnce(clips[0], mainAt);
    if (clips.size() < 2)
        clips.push_back(clips[0]);

    SERIES start{"start to window shown (exec)", 200, {}};
    SERIES startMain{"start to window shown (main)", 0, {}};
    SERIES firstOpen{"open first clip", 100, {}};
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    for (int i = 0; i < runs; ++i) {
        const std::string command = std::string("'") + self + "' --once '" + clips[0] + "'";
        const double spawned = NowMs();
        FILE* p = popen(command.c_str(), "r");
        double shownAt = 0, childMain = 0, open = 0;
        if (!p || std::fscanf(p, "shown-at %lf main-at %lf open %lf", &shownAt, &childMain, &open) != 3) {
            std::fprintf(stderr, "qv-window-timing: a run of its own failed\n");
            if (p)
                pclose(p);
            return 1;
        }
        pclose(p);
        start.ms.push_back(shownAt - spawned);
        startMain.ms.push_back(shownAt - childMain);
        firstOpen.ms.push_back(open);
    }

    QApplication app(argc, argv);
    CPlayerDialog dialog(QUORVEX_BUILD_DIR);
    dialog.Start();
    dialog.show();
    int width = 0, height = 0;
    if (size && std::string(size) == "full")
        dialog.ToggleFullScreen();
    else if (size && std::sscanf(size, "%dx%d", &width, &height) == 2)
        dialog.resize(width, height);
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    ServeFor(300);
    CPlayerCore& core = dialog.Core();
    CDisplayThread& thread = core.Thread();
    CPaintWatch pane(dialog.Pane());
    // An open's command has returned (the clip on screen before is closed)
    // and a picture is held.
    bool returned = false;
    const auto held = [&] { return returned && core.Render().HasHeldPicture(); };
    const auto shown = [&] { return thread.ShownVideoFrame(false); };
    const auto measure = [&](SERIES& s, const std::function<bool()>& done, const std::function<void()>& command) {
        pane.Arm(done);
        returned = false;
        command();
        returned = true;
        if (Serve([&] { return pane.Done(); }))
            s.ms.push_back(pane.ElapsedMs());
        else
            std::fprintf(stderr,
                         "qv-window-timing: %s: no picture within 10 s (buttons %s, engine %s, speed %d/4, "
                         "frame %lld of %lld)\n",
                         s.name, TransportName(core.Transport()), thread.Playing() ? "playing" : "paused",
                         thread.SpeedQuarters(), static_cast<long long>(shown()),
                         static_cast<long long>(thread.VideoFrameCount()));
    };

    SERIES scratch{"", 0, {}};
    SERIES secondOpen{"open a second clip while playing", 100, {}};
    measure(scratch, held, [&] { dialog.OpenCurrentPath(clips[0]); });
    for (int i = 0; i < runs; ++i) {
        ServeFor(400);  // playing
        measure(secondOpen, held, [&] { dialog.OpenCurrentPath(clips[(i + 1) % 2]); });
    }
    ServeFor(1500);  // the index of the clip is built

    CPictureSlider* slider = dialog.Slider();
    const auto sliderAt = [&](int percent) { return QPoint(slider->PosToPixel(percent), slider->height() / 2); };
    SERIES seek{"slider seek", 0, {}};
    for (int i = 0; i < runs; ++i) {
        const int percent = 5 + (i * 37) % 90;
        const int64_t before = shown();
        measure(seek, [&] { const int64_t s = shown(); return s >= 0 && s != before; },
                [&] {
                    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, sliderAt(percent));
                    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, sliderAt(percent));
                });
        ServeFor(200);
    }

    SERIES exact{"Shift exact seek", 50, {}};
    for (int i = 0; i < runs; ++i) {
        const int percent = 3 + (i * 41) % 94;
        // The frame of the slider's position on release.
        const auto target = [&] {
            const int64_t frames = thread.VideoFrameCount();
            return std::min<int64_t>(int64_t(slider->GetPos()) * frames / 100, frames - 1);
        };
        measure(exact, [&] { return returned && shown() == target(); },
                [&] {
                    QTest::mousePress(slider, Qt::LeftButton, Qt::ShiftModifier, sliderAt(percent));
                    QTest::mouseRelease(slider, Qt::LeftButton, Qt::ShiftModifier, sliderAt(percent));
                });
        ServeFor(100);
    }

    // Paused from here on: steps.
    dialog.PauseCommand();
    ServeFor(200);
    SERIES forward{"frame step forward", 30, {}}, back{"frame step back", 30, {}};
    for (int i = 0; i < runs; ++i) {
        const int64_t s = shown();
        measure(forward, [&] { return shown() == s + 1; }, [&] { QTest::keyClick(&dialog, Qt::Key_Period); });
        ServeFor(30);
    }
    for (int i = 0; i < runs; ++i) {
        const int64_t s = shown();
        measure(back, [&] { return shown() == s - 1; }, [&] { QTest::keyClick(&dialog, Qt::Key_Comma); });
        ServeFor(30);
    }

    // A speed change while playing: the first picture drawn after the
    // engine took the new speed. Played from the first frame, and again
    // from there when fewer than 4 s are left: at the clip's end no
    // picture would come.
    const auto playFromStart = [&] {
        dialog.FirstCommand();
        Serve([&] { return shown() == 0; });
        dialog.PlayCommand();
        ServeFor(500);
    };
    playFromStart();
    SERIES speed{"speed change", 0, {}};
    for (int i = 0; i < runs; ++i) {
        if (shown() + 100 >= thread.VideoFrameCount())
            playFromStart();
        const bool up = i % 2 == 0;
        const int want = up ? SPEED_DOUBLE : SPEED_NORMAL;
        uint64_t takenAt = 0;
        const uint64_t before = core.Pane().Version();
        measure(speed,
                [&] {
                    if (thread.SpeedQuarters() != want)
                        return false;
                    if (!takenAt)
                        takenAt = std::max(before, core.Pane().Version() - 1);
                    return core.Pane().Version() > takenAt;
                },
                [&] { QTest::keyClick(&dialog, up ? Qt::Key_BracketRight : Qt::Key_BracketLeft); });
        ServeFor(300);
    }
    QTest::keyClick(&dialog, Qt::Key_Backspace);

    // CPU per second of steady playback: from the clip's start, once the
    // open's one-time background jobs have ended.
    measure(scratch, held, [&] { dialog.OpenCurrentPath(clips[0]); });
    const auto opened = Clock::now();
    ServeFor(500);
    const bool settled = Serve(
        [&] {
            return thread.Index().Complete() && dialog.Digest().Done() &&
                   (!dialog.Activity() || !dialog.Activity()->Scanning());
        },
        60000);
    const double jobsMs = Ms(opened, Clock::now());
    const double cpu0 = CpuSeconds(), window0 = CpuSeconds(RUSAGE_THREAD);
    const auto play0 = Clock::now();
    QEventLoop loop;  // blocks between events, as the program's own loop does
    QTimer::singleShot(int(seconds * 1000.0), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = CpuSeconds() - cpu0;
    const double windowCpu = CpuSeconds(RUSAGE_THREAD) - window0;
    const double wall = Ms(play0, Clock::now()) / 1000.0;

    std::printf("device pixel ratio %.1f, pane image %d x %d, clip %s\n", qApp->devicePixelRatio(),
                core.Pane().Width(), core.Pane().Height(), clips[0]);
    for (const SERIES* s : {&start, &startMain, &firstOpen, &secondOpen, &seek, &exact, &forward, &back, &speed})
        Print(*s);
    std::printf("CPU per second of playback: %.1f%% of a core (over %.1f s, slider at %d%%)  target <= 4%%: %s\n",
                100.0 * cpu / wall, wall, slider->GetPos(), cpu / wall <= 0.04 ? "met" : "NOT met");
    std::printf("  of which the window's thread %.1f%%; measured %.0f ms after the open, when the index, the "
                "activity scan and the clip's hash %s\n",
                100.0 * windowCpu / wall, jobsMs, settled ? "had ended" : "had NOT ended within 60 s");
    dialog.RequestShutdown(QDialog::Accepted);
    return 0;
}
