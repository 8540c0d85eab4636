// Helpers of qv-window-drive.
#include "tests/ui/drive/drive_support.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"

namespace {

long StatusField(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return -1;
}

}  // namespace

PROCESS_FIGURES ReadFigures()
{
    PROCESS_FIGURES f;
    f.rssMb = double(StatusField("VmRSS")) / 1024.0;
    f.threads = int(StatusField("Threads"));
    const struct mallinfo2 m = mallinfo2();
    f.heapMb = double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
    f.arenaMb = double(m.arena + m.hblkhd) / (1024.0 * 1024.0);
    f.fds = int(OpenFiles().size());
    return f;
}

std::vector<std::string> OpenFiles()
{
    std::vector<std::string> files;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return files;
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
            continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        files.push_back(n > 0 ? std::string(target, size_t(n)) : std::string("?"));
    }
    closedir(dir);
    return files;
}

CWatchdog::CWatchdog(int seconds) : m_seconds(seconds)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [this] { ++m_ticks; });
    timer->start(100);
    m_thread = std::thread([this] { Run(); });
}

CWatchdog::~CWatchdog()
{
    m_stop = true;
    m_thread.join();
}

void CWatchdog::Doing(const std::string& what)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_doing = what;
}

void CWatchdog::Hung(const std::string& what)
{
    std::fprintf(stderr, "HANG: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

void CWatchdog::Run()
{
    long last = -1;
    auto since = std::chrono::steady_clock::now();
    while (!m_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long now = m_ticks.load();
        // Watched from the first event served (the window is built by then).
        if (now != last || now == 0) {
            last = now;
            since = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - since > std::chrono::seconds(m_seconds)) {
            std::string doing;
            {
                std::lock_guard<std::mutex> lk(m_mutex);
                doing = m_doing;
            }
            Hung("the window's thread served no event for " + std::to_string(m_seconds) + " s while: " + doing);
        }
    }
}

void CDriver::Key(int key, int modifiers, const char* name)
{
    m_watchdog.Doing(std::string("key ") + name);
    // Shortcuts reach the window only while it is the active one (a notice
    // just closed may have left none active).
    if (QApplication::activeWindow() != &m_dialog) {
        m_dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_dialog, 2000);
    }
    QTest::keyClick(&m_dialog, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    Settle(name);
}

void CDriver::SliderClick(int percent)
{
    m_watchdog.Doing("slider click at " + std::to_string(percent) + "%");
    CPictureSlider* slider = m_dialog.Slider();
    const QPoint at(slider->PosToPixel(percent), slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
    Settle("slider click");
}

void CDriver::Run(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void CDriver::Settle(const char* after, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!m_dialog.Core().Thread().Idle()) {
        if (std::chrono::steady_clock::now() > end)
            m_watchdog.Hung(std::string("the playback thread did not handle its messages within ") +
                            std::to_string(seconds) + " s after " + after);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
