// Helpers of qv-window-drive: the process's own figures (memory, threads,
// descriptors), a watchdog that names what hung, and the window's keys sent
// as real key events with the engine awaited after each.
#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPlayerDialog;

struct PROCESS_FIGURES {
    double rssMb = 0;     // resident memory
    double heapMb = 0;    // bytes malloc has handed out and not had back
    double arenaMb = 0;   // bytes malloc holds from the system
    int threads = 0;
    int fds = 0;
};
PROCESS_FIGURES ReadFigures();
// The targets of the open descriptors (readlink of /proc/self/fd/*).
std::vector<std::string> OpenFiles();

// Aborts the process when the window's thread makes no progress for
// seconds; says what it was doing. Progress: a timer on the window's thread.
class CWatchdog {
public:
    explicit CWatchdog(int seconds);
    ~CWatchdog();
    // What is under way (shown when it hangs).
    void Doing(const std::string& what);
    // Ends the run with a hang report (a wait on the engine that never ended).
    [[noreturn]] void Hung(const std::string& what);

private:
    void Run();
    int m_seconds;
    std::atomic<long> m_ticks{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_doing;
    std::thread m_thread;
};

// The window under drive: keys go to it as key events; each command then
// waits, serving events, until the engine has handled what it was sent.
class CDriver {
public:
    CDriver(CPlayerDialog& dialog, CWatchdog& watchdog) : m_dialog(dialog), m_watchdog(watchdog) {}
    void Key(int key, int modifiers, const char* name);
    // A click on the slider at percent of its range.
    void SliderClick(int percent);
    // Runs events for ms milliseconds (playback goes on meanwhile).
    void Run(int ms);
    // Waits until the engine has handled every message (hang past seconds).
    void Settle(const char* after, int seconds = 20);

private:
    CPlayerDialog& m_dialog;
    CWatchdog& m_watchdog;
};
