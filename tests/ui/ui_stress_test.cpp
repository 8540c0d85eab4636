// The window's thread drives open, play, seek, stop, close and quit in a
// tight random sequence while the engine raises notices (a damaged clip
// with the check on, unreadable files) from the playback and clock threads.
// Nothing may hang: a watchdog aborts when the window's thread stops making
// progress. QUORVEX_STRESS_SECONDS sets the run time (default 8).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/ui/player_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

// A copy of the sample with bytes flipped through its middle.
std::string DamagedSample(const std::string& dir)
{
    const std::string path = dir + "/damaged.exp";
    std::filesystem::copy_file(kBuild + "/sample/sample.exp", path,
                               std::filesystem::copy_options::overwrite_existing);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    const long size = long(f.tellg());
    for (int i = 1; i < 8; ++i) {
        f.seekp(size * (2 + i) / 12);
        f.put(char(0x5A));
    }
    return path;
}

}  // namespace

TEST(WindowStress, CommandsAndNoticesNeverHang)
{
    const char* env = std::getenv("QUORVEX_STRESS_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 8;
    const std::string dir = kBuild + "/tests/ui/stress";
    std::filesystem::create_directories(dir);
    const std::string good = kBuild + "/sample/sample.exp";
    const std::string damaged = DamagedSample(dir);
    const std::string garbage = dir + "/garbage.exp";
    std::ofstream(garbage) << std::string(3000, '\x11');
    const std::string clips[] = {good, damaged, garbage, dir + "/notes.txt"};

    std::atomic<int64_t> progress{0};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        int64_t last = -1;
        int still = 0;
        while (!finished.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const int64_t now = progress.load();
            still = now == last ? still + 1 : 0;
            last = now;
            if (still >= 40) {  // 20 s without a step of the window's thread
                std::fprintf(stderr, "window thread hung\n");
                std::abort();
            }
        }
    });

    CNoticeAnswerer notices(7);
    std::mt19937 rng(12345);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int windows = 0, commands = 0;
    while (windows == 0 || std::chrono::steady_clock::now() < end) {
        CPlayerDialog dialog(kBuild);
        dialog.Start();
        dialog.show();
        ++windows;
        dialog.OpenCurrentPath(QString::fromStdString(clips[rng() % 2]));
        dialog.SetFileChooser([&] { return QString::fromStdString(clips[rng() % 4]); });
        const int steps = 20 + int(rng() % 40);
        // The first window runs all its steps, however slow the build.
        for (int i = 0; i < steps && (windows == 1 || std::chrono::steady_clock::now() < end); ++i) {
            switch (rng() % 11) {
            case 0: dialog.OpenCommand(); break;
            case 1: dialog.PlayCommand(); break;
            case 2: dialog.PauseCommand(); break;
            case 3: dialog.StopCommand(); break;
            case 4: dialog.FirstCommand(); break;
            case 5: dialog.EndCommand(); break;
            case 6: dialog.Core().SliderPressed(int(rng() % 101)); break;
            case 7: dialog.Core().SeekPercent(int(rng() % 101)); break;
            case 8: dialog.Core().SetIntegrityCheck(rng() % 3 != 0); break;
            case 9: dialog.Repaint(); break;
            case 10: dialog.OpenCurrentPath(QString::fromStdString(clips[rng() % 4])); break;
            }
            ++commands;
            RunEvents(int(rng() % 60));
            ++progress;
        }
        dialog.RequestShutdown(rng() % 2 ? QDialog::Accepted : QDialog::Rejected);
        ++progress;
    }
    finished = true;
    watchdog.join();
    std::printf("%d windows, %d commands, %zu notices answered\n", windows, commands, notices.Total());
    EXPECT_GT(notices.Total(), 0u);
}
