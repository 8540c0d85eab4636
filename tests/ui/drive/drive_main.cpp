// qv-window-drive: drives the real window (offscreen or under Xvfb) with
// real key and mouse events, for the window campaign over mutated clips and
// the long soak (scripts/window_campaign.sh, scripts/soak.sh --window).
//   qv-window-drive open LIST     every clip of LIST (one path a line) by File > Open
//   qv-window-drive args CLIP     CLIP named on the command line, as the program takes it
//   qv-window-drive soak MINUTES LOG CLIP...
// A hang ends the run with exit 3 and says what hung; findings exit 1.
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QPixmapCache>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/player_dialog.h"
#include "app/ui/program_paths.h"
#include "tests/ui/drive/drive_session.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: qv-window-drive open LIST | args CLIP | soak MINUTES LOG CLIP...\n"
                 "  QV_DRIVE_HANG=SECONDS  the window's thread may stall this long (default 10)\n");
    return 2;
}

// Descriptors that still name one of clips.
std::vector<std::string> FilesOf(const std::vector<std::string>& clips)
{
    std::vector<std::string> left;
    for (const std::string& f : OpenFiles())
        if (std::find(clips.begin(), clips.end(), f) != clips.end())
            left.push_back(f);
    return left;
}

void PrintFigures(const char* what, const PROCESS_FIGURES& f)
{
    std::printf("%s rss %.1f MB heap %.1f MB arena %.1f MB threads %d fds %d\n", what, f.rssMb, f.heapMb,
                f.arenaMb, f.threads, f.fds);
}

// One window, every clip by Ctrl+O; the figures before each open.
int OpenAll(CPlayerDialog& dialog, CDriver& driver, CWatchdog& watchdog, const std::vector<std::string>& clips)
{
    CNoticeCloser notices;
    std::string next;
    // The Open dialog itself (QV_DRIVE_FILE_DIALOG=1) answered with the
    // clip's path, or the tests' chooser in its place.
    QTimer answer;
    if (std::getenv("QV_DRIVE_FILE_DIALOG")) {
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                files->selectFile(QString::fromStdString(next));
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            }
        });
        answer.start(20);
    } else {
        dialog.SetFileChooser([&] { return QString::fromStdString(next); });
    }
    int findings = 0, shown = 0, refused = 0, silent = 0;
    // The figures once the audio device and the decoders are up (clip 10),
    // and at clip 100.
    PROCESS_FIGURES at10{}, at100{};
    for (size_t i = 0; i < clips.size(); ++i) {
        const PROCESS_FIGURES before = ReadFigures();
        if (i == 10)
            at10 = before;
        if (i == 100)
            at100 = before;
        std::printf("clip %zu %s rss %.1f heap %.1f arena %.1f threads %d fds %d", i, clips[i].c_str(),
                    before.rssMb, before.heapMb, before.arenaMb, before.threads, before.fds);
        std::fflush(stdout);
        const size_t noticesBefore = notices.Total();
        next = std::filesystem::absolute(clips[i]).string();
        watchdog.Doing("opening " + clips[i]);
        driver.Key(Qt::Key_O, Qt::ControlModifier, "Ctrl+O");
        const bool picture = ExerciseClip(dialog, driver);
        const bool notice = notices.Total() > noticesBefore;
        shown += picture;
        refused += !picture && notice;
        silent += !picture && !notice;
        std::printf(" %s\n", picture ? "shown" : notice ? "refused" : "SILENT (no picture, no notice)");
        for (size_t n = noticesBefore; n < notices.Total(); ++n)
            std::printf("  notice: %s\n", notices.Text(n).c_str());
        // The clip before is closed now that this one is open.
        std::vector<std::string> earlier(clips.begin(), clips.begin() + long(i));
        earlier.erase(std::remove(earlier.begin(), earlier.end(), clips[i]), earlier.end());
        for (const std::string& f : FilesOf(earlier)) {
            std::printf("FINDING: %s still open after the next clip\n", f.c_str());
            ++findings;
        }
    }
    const PROCESS_FIGURES last = ReadFigures();
    watchdog.Doing("shutting down");
    dialog.RequestShutdown(QDialog::Accepted);
    for (const std::string& f : FilesOf(clips)) {
        std::printf("FINDING: %s still open after the window closed\n", f.c_str());
        ++findings;
    }
    PrintFigures("after clip 10:", at10);
    if (clips.size() > 100)
        PrintFigures("after clip 100:", at100);
    PrintFigures("after the last:", last);
    malloc_trim(0);
    PrintFigures("after the last, trimmed:", ReadFigures());
    if (clips.size() > 20 && last.fds > at10.fds + 2) {
        std::printf("FINDING: descriptors grew from %d to %d\n", at10.fds, last.fds);
        ++findings;
    }
    if (clips.size() > 20 && last.threads > at10.threads + 2) {
        std::printf("FINDING: threads grew from %d to %d\n", at10.threads, last.threads);
        ++findings;
    }
    for (const std::string& f : OpenFiles())
        std::printf("open at the end: %s\n", f.c_str());
    std::printf("%zu clips: %d shown, %d refused with a notice, %d silent, %d findings\n", clips.size(), shown,
                refused, silent, findings);
    return findings ? 1 : 0;
}

// As the program starts with a clip named: the window opens it after Start.
int OpenFromArguments(CPlayerDialog& dialog, CDriver& driver, CWatchdog& watchdog, const std::string& argument)
{
    CNoticeCloser notices;
    char cwd[4096];
    const std::string clip =
        ResolveStartPath(ClipArgument({argument}), getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string());
    watchdog.Doing("opening " + clip + " from the command line");
    dialog.OpenCurrentPath(QString::fromStdString(clip));
    driver.Settle("the open");
    const bool picture = ExerciseClip(dialog, driver);
    watchdog.Doing("shutting down");
    dialog.RequestShutdown(QDialog::Accepted);
    int findings = 0;
    for (const std::string& f : FilesOf({clip})) {
        std::printf("FINDING: %s still open after the window closed\n", f.c_str());
        ++findings;
    }
    std::printf("%s %s\n", clip.c_str(),
                picture ? "shown" : notices.Total() ? "refused" : "SILENT (no picture, no notice)");
    return findings ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return Usage();
    // The remembered choices of this run only.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    // QV_DRIVE_PIXMAP_CACHE_KB: Qt's pixmap cache limit (default 10240), to
    // tell its growth from the program's.
    if (const char* kb = std::getenv("QV_DRIVE_PIXMAP_CACHE_KB"))
        QPixmapCache::setCacheLimit(std::atoi(kb));
    const char* hang = std::getenv("QV_DRIVE_HANG");
    CWatchdog watchdog(hang ? std::max(1, std::atoi(hang)) : 10);
    int rc = 2;
    {
        CPlayerDialog dialog(QUORVEX_BUILD_DIR);
        dialog.Start();
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            std::fprintf(stderr, "qv-window-drive: the window was never shown\n");
            return 2;
        }
        CDriver driver(dialog, watchdog);
        if (args[0] == "open") {
            std::vector<std::string> clips;
            {
                std::ifstream list(args[1]);
                for (std::string line; std::getline(list, line);)
                    if (!line.empty())
                        clips.push_back(std::filesystem::absolute(line).string());
            }
            rc = OpenAll(dialog, driver, watchdog, clips);
        } else if (args[0] == "args") {
            rc = OpenFromArguments(dialog, driver, watchdog, args[1]);
        } else if (args[0] == "soak" && args.size() >= 4) {
            rc = SoakWindow(dialog, driver, watchdog, std::vector<std::string>(args.begin() + 3, args.end()),
                            std::atoi(args[1].c_str()), args[2]);
        } else {
            dialog.RequestShutdown(QDialog::Accepted);
            return Usage();
        }
        watchdog.Doing("destroying the window");
    }
    std::fflush(stdout);
    return rc;
}
