// Under a real X server (Xvfb): the File menu with the export items, the
// progress dialog of an export and of a report, and the messages at their
// end, kept as screenshots (export_*.png) in the build tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/ui/background_job.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

// The screen around the window, with whatever is open over it.
QImage GrabAround(QWidget& window)
{
    const QRect r = window.frameGeometry().adjusted(-20, -20, 20, 20);
    return window.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

}  // namespace

TEST(ScreenExport, MenuProgressAndMessages)
{
    const QString out = QString::fromStdString(kBuild + "/tests/ui/screenshots");
    QDir().mkpath(out);
    TempDir dir;
    CPlayerDialog dialog(kBuild);
    std::string answer;
    dialog.SetSaveChooser([&](const QString&, const QString&) { return QString::fromStdString(answer); });
    ShowStarted(dialog);
    dialog.OpenCurrentPath(QString::fromStdString(kBuild + "/sample/sample.exp"));
    ASSERT_TRUE(WaitEvents([&] { return dialog.Slider()->GetPos() >= 5; }));
    dialog.PauseCommand();
    ASSERT_TRUE(WaitEvents([&] {
        return dialog.Core().Thread().VideoFrameCount() == 250 && dialog.Core().Thread().ShownVideoFrame() >= 0;
    }));
    // A marked range, shown under the panel.
    dialog.Core().ExactSeek(30);
    ASSERT_TRUE(WaitEvents([&] { return dialog.Core().Thread().ShownVideoFrame() == 30; }));
    QTest::keyClick(&dialog, Qt::Key_I);
    dialog.Core().ExactSeek(180);
    ASSERT_TRUE(WaitEvents([&] { return dialog.Core().Thread().ShownVideoFrame() == 180; }));
    QTest::keyClick(&dialog, Qt::Key_O);
    RunEvents(200);

    // The File menu, open.
    QMenu* file = dialog.findChild<QMenuBar*>()->actions().first()->menu();
    file->popup(dialog.mapToGlobal(QPoint(0, dialog.findChild<QMenuBar*>()->height())));
    RunEvents(300);
    EXPECT_TRUE(file->isVisible());
    EXPECT_TRUE(dialog.Action(ID_EXPORT_CLIP)->isEnabled());
    GrabAround(dialog).save(out + "/export_menu.png");
    file->hide();
    RunEvents(100);

    // The progress dialogs while they run, then the messages at the end.
    auto run = [&](const char* name, auto command) {
        bool progressShot = false, messageShot = false;
        QTimer timer;
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (CBackgroundJob* job = dialog.Job()) {
                QProgressBar* bar = job->Dialog()->findChild<QProgressBar*>();
                if (!progressShot && job->Dialog()->isVisible() && bar && bar->value() > 0) {
                    GrabAround(dialog).save(out + "/export_" + name + "_progress.png");
                    progressShot = true;
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (!messageShot) {
                    timer.stop();
                    RunEvents(200);
                    GrabAround(dialog).save(out + "/export_" + name + "_done.png");
                    messageShot = true;
                    box->done(QMessageBox::Ok);
                    timer.start();
                }
            }
        });
        timer.start();
        command();
        EXPECT_TRUE(WaitEvents([&] { return messageShot; }, 30000)) << name;
        EXPECT_TRUE(progressShot) << name;
    };
    answer = dir / "range.mp4";
    run("clip", [&] { dialog.ExportClipCommand(); });
    answer = dir / "report.pdf";
    run("report", [&] { dialog.VerifyReportCommand(); });
    dialog.RequestShutdown(QDialog::Accepted);
}
