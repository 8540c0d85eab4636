// The window's event loop while a large set is listed and checked, printed
// (not asserted): every event the window's thread handles is timed, and the
// longest ones are named with what they went to; a 2 ms timer gives the
// longest time the loop did not come round. The checks start from an empty
// cache (in a folder of their own) unless --keep-cache.
// Usage: qv-set-stall FOLDER [--clips N] [--cameras K] [--keep-cache]
// (writes N two-second clips into FOLDER when it holds none; needs a
// display or QT_QPA_PLATFORM=offscreen)
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ui/clips_window.h"
#include "app/ui/player_dialog.h"
#include "app/ui/set_controller.h"
#include "tests/set/set_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's CPU time in ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct EVENT_TIME {
    double ms = 0;
    double cpuMs = 0;
    int type = 0;
    std::string receiver;
};

// Times each event the window's thread delivers from its loop (not those
// sent from inside another event).
class CTimedApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_timing)
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            if (event->type() != QEvent::Paint)
                return QApplication::notify(receiver, event);
            // Paints inside an update: the most CPU time per widget class.
            const double start = ThreadCpuMs();
            const bool r = QApplication::notify(receiver, event);
            double& worst = m_paints[receiver->metaObject()->className()];
            worst = std::max(worst, ThreadCpuMs() - start);
            return r;
        }
        ++m_depth;
        const int type = int(event->type());
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        const bool r = QApplication::notify(receiver, event);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double cpuMs = ThreadCpuMs() - cpuStart;
        m_worstCpu = std::max(m_worstCpu, cpuMs);
        --m_depth;
        ++m_events;
        for (double limit : {16.0, 33.0, 50.0})
            m_over[limit == 16.0 ? 0 : limit == 33.0 ? 1 : 2] += ms > limit;
        if (m_longest.size() < 8 || ms > m_longest.back().ms) {
            const QMetaObject* meta = receiver->metaObject();
            std::string name = meta ? meta->className() : "?";
            if (!receiver->objectName().isEmpty())
                name += " " + receiver->objectName().toStdString();
            m_longest.push_back({ms, cpuMs, type, name});
            std::sort(m_longest.begin(), m_longest.end(), [](auto& a, auto& b) { return a.ms > b.ms; });
            if (m_longest.size() > 8)
                m_longest.pop_back();
        }
        return r;
    }

    bool m_timing = false;
    int m_depth = 0;
    long m_events = 0;
    long m_over[3] = {0, 0, 0};
    std::vector<EVENT_TIME> m_longest;
    std::map<std::string, double> m_paints;
    double m_worstCpu = 0;
};

void MakeClips(const std::string& folder, int clips, int cameras)
{
    std::filesystem::create_directories(folder);
    std::vector<uint32_t> next(size_t(cameras), kSetStart);
    for (int i = 0; i < clips; ++i) {
        const int camera = i % cameras;
        const std::string name = folder + "/c" + std::to_string(camera + 1) + "_" + std::to_string(i) + ".exp";
        // Two-second clips; every 7th clip of a camera after a gap, every
        // 50th with a failed frame.
        uint32_t& start = next[size_t(camera)];
        if (i / cameras % 7 == 6)
            start += 30;
        if (!WriteSetClip(name, "QM2070", uint32_t(camera), start, 10, i % 50 == 49 ? 4 : -1)) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            std::exit(1);
        }
        start += 2;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv-set-stall FOLDER [--clips N] [--cameras K] [--keep-cache]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    int clips = 1000, cameras = 8;
    bool keepCache = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--clips") && i + 1 < argc)
            clips = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--cameras") && i + 1 < argc)
            cameras = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep-cache"))
            keepCache = true;
    }
    if (!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) {
        const auto t = Clock::now();
        MakeClips(folder, clips, cameras);
        std::printf("wrote %d clips in %.1f s\n", clips,
                    std::chrono::duration<double>(Clock::now() - t).count());
    }
    const std::string cache = folder + ".cache";
    if (!keepCache)
        std::filesystem::remove_all(cache);
    ::setenv("QUORVEX_CACHE_DIR", cache.c_str(), 1);

    CTimedApp app(argc, argv);
    CPlayerDialog dialog(QUORVEX_BUILD_DIR);
    dialog.Start();
    dialog.show();
    CSetController sets(dialog);

    // The loop's round trips: the longest time between two ticks.
    QElapsedTimer sinceTick;
    double worstGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            worstGap = std::max(worstGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });

    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    app.m_timing = true;
    tick.start(2);
    const auto start = Clock::now();
    double listedS = -1;
    sets.OpenSet({QString::fromStdString(folder)});
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (listedS < 0 && !sets.Loading())
            listedS = s;
        const QString done = QStringLiteral("%1 of %1").arg(sets.Set().Size());
        if ((listedS >= 0 && sets.Set().Size() > 0 && sets.Window()->Progress()->text().endsWith(done)) || s > 600)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    const double totalS = std::chrono::duration<double>(Clock::now() - start).count();
    app.m_timing = false;
    tick.stop();

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("clips %zu: listed in %.2f s, checked in %.2f s; peak RSS %.1f MB\n", sets.Set().Size(), listedS,
                totalS, double(u.ru_maxrss) / 1024.0);
    std::printf("events %ld; over 16 / 33 / 50 ms: %ld / %ld / %ld; longest loop round trip %.1f ms; "
                "most CPU time of one event %.1f ms\n",
                app.m_events, app.m_over[0], app.m_over[1], app.m_over[2], worstGap, app.m_worstCpu);
    for (const EVENT_TIME& e : app.m_longest)
        std::printf("  %6.1f ms (CPU %5.1f ms)  event %d to %s\n", e.ms, e.cpuMs, e.type, e.receiver.c_str());
    std::printf("most CPU time of one paint by widget:");
    for (const auto& [name, ms] : app.m_paints)
        if (ms >= 1.0)
            std::printf(" %s %.1f ms;", name.c_str(), ms);
    std::printf("\n");
    dialog.RequestShutdown(QDialog::Accepted);
    return 0;
}
