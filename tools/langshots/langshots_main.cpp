// qv-langshots <build folder> <output folder> [point size]: opens the sample
// clip, then in each language saves the window (lang_*.png), the snapshot
// dialog (jpeg_*.png), the go-to-time dialog (goto_*.png), an export's
// progress dialog (progress_*.png) and its closing message (done_*.png).
// Each picture is the screen around the window, title bars included.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/ui/background_job.h"
#include "app/ui/language_table.h"
#include "app/ui/player_dialog.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Pause(int ms)
{
    WaitFor([] { return false; }, ms);
}

QImage GrabAround(QWidget& window)
{
    // Right after mapping the window manager's frame may not be known yet.
    QRect frame = window.frameGeometry();
    if (frame.width() < window.width())
        frame = window.geometry().adjusted(-8, -32, 8, 8);
    const QRect r = frame.adjusted(-20, -20, 20, 20);
    return window.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Runs command; when a modal dialog opens, saves the screen and closes it.
bool ShootModal(CPlayerDialog& window, const QString& file, const std::function<void()>& command)
{
    bool shot = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (shot || !modal || !modal->isVisible())
            return;
        shot = true;
        timer.stop();
        Pause(300);
        GrabAround(window).save(file);
        modal->close();
    });
    timer.start();
    command();
    return WaitFor([&] { return shot; }, 5000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv-langshots <build folder> <output folder> [point size]\n");
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    if (argc > 3) {
        QFont font("DejaVu Sans");
        font.setPointSize(std::atoi(argv[3]));
        QApplication::setFont(font);
    }
    const std::string build = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    CPlayerDialog window(build);
    QString exportPath;
    window.SetSaveChooser([&](const QString&, const QString&) { return exportPath; });
    window.Start();
    window.show();
    WaitFor([&] { return window.frameGeometry().width() >= window.width(); }, 3000);
    window.OpenCurrentPath(QString::fromStdString(build + "/sample/sample.exp"));
    CDisplayThread& thread = window.Core().Thread();
    if (!WaitFor([&] { return thread.ShownVideoFrame() >= 10; }, 10000)) {
        std::fprintf(stderr, "the sample clip did not play\n");
        return 1;
    }
    window.PauseCommand();
    WaitFor([&] { return thread.Idle() && !thread.Playing(); }, 5000);

    int failures = 0;
    for (const LANGUAGE_ENTRY& l : kLanguages) {
        const QString name = QString(l.file).section('.', 0, 0);
        window.SwitchLanguage(l.id);
        Pause(300);
        GrabAround(window).save(out + "/lang_" + name + ".png");
        failures += !ShootModal(window, out + "/jpeg_" + name + ".png", [&] { window.JpegSavingCommand(); });
        failures += !ShootModal(window, out + "/goto_" + name + ".png", [&] { window.GoToTimeCommand(); });

        // The export: its progress dialog once the bar moves, then its message.
        exportPath = QDir(out).filePath("export_" + name + ".mp4");
        bool progress = false, done = false;
        QElapsedTimer since;  // the dialog's first paint reaches the screen a little later
        QTimer timer;
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (CBackgroundJob* job = window.Job()) {
                QProgressBar* bar = job->Dialog()->findChild<QProgressBar*>();
                if (!since.isValid() && job->Dialog()->isVisible() && bar && bar->value() > 0)
                    since.start();
                if (!progress && since.isValid() && since.elapsed() > 150) {
                    GrabAround(window).save(out + "/progress_" + name + ".png");
                    progress = true;
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (!done) {
                    timer.stop();
                    Pause(200);
                    GrabAround(window).save(out + "/done_" + name + ".png");
                    done = true;
                    box->done(QMessageBox::Ok);
                }
            }
        });
        timer.start();
        window.ExportClipCommand();
        failures += !WaitFor([&] { return done; }, 60000) || !progress;
        timer.stop();
        QFile::remove(exportPath);
        std::printf("%s\n", qPrintable(name));
    }
    window.RequestShutdown(QDialog::Accepted);
    return failures == 0 ? 0 : 1;
}
