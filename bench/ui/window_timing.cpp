// Window timings, printed (not asserted): process start to the window
// shown, and open to the first clip picture painted in the window; then the
// process CPU time per second of playback of the clip.
// Usage: qv-window-timing CLIP [SECONDS [WxH|full]]   (needs a display or
// QT_QPA_PLATFORM=offscreen); WxH resizes the window, full makes it full screen
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto start = Clock::now();
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv-window-timing CLIP [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    QApplication app(argc, argv);
    CPlayerDialog dialog(QUORVEX_BUILD_DIR);
    dialog.Start();
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    const auto shown = Clock::now();
    int width = 0, height = 0;
    if (argc > 3 && std::string(argv[3]) == "full")
        dialog.ToggleFullScreen();
    else if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) == 2)
        dialog.resize(width, height);

    std::atomic<bool> firstShown{false};
    dialog.Core().Thread().SetStepObserver([&](const STEP_TRACE& t) {
        if (t.shown == 1)
            firstShown = true;
    });
    const auto open = Clock::now();
    dialog.OpenCurrentPath(argv[1]);
    while (!firstShown.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents();  // the queued repaint of the pane
    dialog.Pane()->repaint();
    const auto painted = Clock::now();

    const double cpu0 = CpuSeconds();
    const auto play0 = Clock::now();
    QEventLoop loop;  // blocks between events, as the program's own loop does
    QTimer::singleShot(int(seconds * 1000.0), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = CpuSeconds() - cpu0;
    const double wall = Ms(play0, Clock::now()) / 1000.0;
    std::printf("device pixel ratio %.1f, pane image %d x %d\n", qApp->devicePixelRatio(),
                dialog.Core().Pane().Width(), dialog.Core().Pane().Height());
    std::printf("start to window shown: %.0f ms\nopen to first picture painted: %.0f ms\n"
                "CPU per second of playback: %.3f s (over %.1f s, slider at %d%%)\n",
                Ms(start, shown), Ms(open, painted), cpu / wall, wall, dialog.Slider()->GetPos());
    dialog.RequestShutdown(QDialog::Accepted);
    return 0;
}
