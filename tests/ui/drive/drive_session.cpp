// One clip's exercise and the long soak of qv-window-drive.
#include "tests/ui/drive/drive_session.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/ui/language_table.h"
#include "app/ui/player_dialog.h"

CNoticeCloser::CNoticeCloser()
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_texts.push_back(box->text().toStdString());
            box->done(QMessageBox::Ok);
        }
    });
    m_timer.start();
}

bool ExerciseClip(CPlayerDialog& dialog, CDriver& driver)
{
    CDisplayThread& thread = dialog.Core().Thread();
    bool picture = false;
    auto look = [&] { picture = picture || thread.ShownVideoFrame(false) >= 0; };
    driver.Settle("the open");
    // Plays a moment: 400 ms, and on (up to 5 s) while nothing is shown and
    // playback goes on, so that a short clip reaches its end on a loaded
    // machine too (where a clip with nothing to show says so).
    driver.Run(400);
    for (int ms = 400; ms < 5000 && thread.ShownVideoFrame(false) < 0 && thread.Playing(); ms += 50)
        driver.Run(50);
    look();
    driver.Key(Qt::Key_Space, 0, "Space");
    look();
    driver.Key(Qt::Key_End, 0, "End");
    look();
    driver.Key(Qt::Key_Home, 0, "Home");
    look();
    driver.Key(Qt::Key_Period, 0, ".");
    driver.Key(Qt::Key_Period, 0, ".");
    driver.Key(Qt::Key_Comma, 0, ",");
    look();
    driver.SliderClick(50);
    driver.Key(Qt::Key_Period, 0, ".");
    driver.Key(Qt::Key_Comma, 0, ",");
    driver.SliderClick(90);
    look();
    driver.Key(Qt::Key_Space, 0, "Space");
    driver.Run(200);
    driver.Key(Qt::Key_Space, 0, "Space");
    look();
    return picture;
}

namespace {

// Steps of the last minute and their drift from the audio, by the pacing's
// speed bands (see pacing.h): within 100 ms, 100-300, 300-600, 600 and more.
struct PACING {
    std::atomic<long> steps{0}, shown{0}, withDelay{0}, oneMs{0};
    std::atomic<long> band[4] = {0, 0, 0, 0};
    void Take(const STEP_TRACE& t)
    {
        ++steps;
        if (t.shown == 1)
            ++shown;
        if (t.delayMs >= 0) {
            ++withDelay;
            if (t.delayMs <= 1)
                ++oneMs;
        }
        const int d = std::abs(t.driftMs);
        ++band[d < 100 ? 0 : d < 300 ? 1 : d < 600 ? 2 : 3];
    }
    void Reset()
    {
        steps = shown = withDelay = oneMs = 0;
        for (auto& b : band)
            b = 0;
    }
};

}  // namespace

int SoakWindow(CPlayerDialog& dialog, CDriver& driver, CWatchdog& watchdog, const std::vector<std::string>& clips,
               int minutes, const std::string& log)
{
    FILE* out = std::fopen(log.c_str(), "w");
    if (!out || clips.empty() || minutes <= 0) {
        std::fprintf(stderr, "qv-window-drive: cannot write %s, or no clips\n", log.c_str());
        return 2;
    }
    std::fprintf(out, "# minute rss_MB heap_MB arena_MB threads fds steps shown delayed one_ms "
                      "drift<100 drift<300 drift<600 drift>=600 notices\n");
    std::fflush(out);
    CNoticeCloser notices;
    auto pacing = std::make_shared<PACING>();
    dialog.Core().Thread().SetStepObserver([pacing](const STEP_TRACE& t) { pacing->Take(t); });
    std::string next;
    dialog.SetFileChooser([&] { return QString::fromStdString(next); });
    std::mt19937 random(7);
    const int speeds[] = {2, 4, 8, 4, 6, 4};
    size_t clip = 0, language = 0;
    int speed = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int minute = 1; minute <= minutes; ++minute) {
        pacing->Reset();
        // Three clips a minute, by File > Open and by the path as a drop gives it.
        for (int part = 0; part < 3; ++part) {
            const auto partEnd = start + std::chrono::seconds(60 * (minute - 1) + 20 * (part + 1));
            const std::string path = clips[clip++ % clips.size()];
            watchdog.Doing("soak minute " + std::to_string(minute) + ": opening " + path);
            if (part == 1) {
                dialog.OpenCurrentPath(QString::fromStdString(path));
                driver.Settle("the open");
            } else {
                next = path;
                driver.Key(Qt::Key_O, Qt::ControlModifier, "Ctrl+O");
            }
            driver.Run(4000);
            driver.SliderClick(int(random() % 90));
            driver.Run(3000);
            driver.Key(Qt::Key_Space, 0, "Space");  // pause
            driver.Key(Qt::Key_Period, 0, ".");
            driver.Key(Qt::Key_Period, 0, ".");
            driver.Key(Qt::Key_Comma, 0, ",");
            dialog.SetSpeedCommand(speeds[speed++ % 6]);
            driver.Settle("a speed change");
            driver.Key(Qt::Key_Space, 0, "Space");  // play
            driver.Run(3000);
            if (part == 2) {
                const LANGUAGE_ENTRY& l = kLanguages[++language % std::size(kLanguages)];
                watchdog.Doing(std::string("switching to ") + l.name);
                dialog.SwitchLanguage(l.id);
                driver.Settle("a language switch");
            }
            if (part == 0) {
                driver.Key(Qt::Key_End, 0, "End");
                driver.Key(Qt::Key_Home, 0, "Home");
                driver.Key(Qt::Key_Space, 0, "Space");
            }
            dialog.SetSpeedCommand(4);
            driver.Settle("the normal speed");
            driver.Run(int(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(partEnd - Clock::now()).count())));
        }
        const PROCESS_FIGURES f = ReadFigures();
        std::fprintf(out, "%d %.1f %.1f %.1f %d %d %ld %ld %ld %ld %ld %ld %ld %ld %zu\n", minute, f.rssMb, f.heapMb,
                     f.arenaMb, f.threads, f.fds, pacing->steps.load(), pacing->shown.load(),
                     pacing->withDelay.load(), pacing->oneMs.load(), pacing->band[0].load(), pacing->band[1].load(),
                     pacing->band[2].load(), pacing->band[3].load(), notices.Total());
        std::fflush(out);
    }
    dialog.RequestShutdown(QDialog::Accepted);
    std::fclose(out);
    return 0;
}
