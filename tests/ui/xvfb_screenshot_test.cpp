// Under a real X server (Xvfb): the window opens the sample clip, and the
// screen shows the clip in the pane, not the idle picture, and it moves.
// The screenshots stay in the build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QAction>
#include <QScreen>
#include <QTimer>
#include <QTest>

#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

// The pane as the screen shows it.
QImage GrabPane(CPlayerDialog& dialog)
{
    CStaticView* pane = dialog.Pane();
    const QPoint at = pane->mapTo(&dialog, QPoint(0, 0));
    return dialog.screen()
        ->grabWindow(dialog.winId(), at.x(), at.y(), pane->width(), pane->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel.
double Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                   std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

TEST(Screen, ThePaneShowsTheClipMoving)
{
    CNoticeAnswerer notices;
    const QString out = QString::fromStdString(kBuild + "/tests/ui/screenshots");
    QDir().mkpath(out);
    CPlayerDialog dialog(kBuild);
    ShowStarted(dialog);
    RunEvents(300);
    const QImage idle = GrabPane(dialog);
    dialog.screen()->grabWindow(dialog.winId()).save(out + "/idle.png");

    dialog.OpenCurrentPath(QString::fromStdString(kBuild + "/sample/sample.exp"));
    ASSERT_TRUE(WaitEvents([&] { return dialog.Slider()->GetPos() >= 10; }));
    RunEvents(50);
    const QImage first = GrabPane(dialog);
    dialog.screen()->grabWindow(dialog.winId()).save(out + "/playing1.png");
    RunEvents(700);
    const QImage second = GrabPane(dialog);
    dialog.screen()->grabWindow(dialog.winId()).save(out + "/playing2.png");

    EXPECT_GT(Difference(idle, first), 10.0) << "the pane still shows the idle picture";
    EXPECT_GT(Difference(first, second), 1.0) << "the picture does not move";
    EXPECT_EQ(notices.Total(), 0u);

    // The About box, kept as a picture too.
    QString aboutTitle;
    QTimer::singleShot(300, [&] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            aboutTitle = about->windowTitle();
            about->grab().save(out + "/about.png");
            about->close();
        }
    });
    dialog.Action(ID_ABOUT)->trigger();
    EXPECT_FALSE(aboutTitle.isEmpty());

    // Paused, File > JPEG Saving shows the held picture in its dialog.
    dialog.PauseCommand();
    RunEvents(300);
    bool jpegShown = false;
    QTimer::singleShot(500, [&] {
        if (QWidget* jpeg = QApplication::activeModalWidget()) {
            jpegShown = true;
            jpeg->grab().save(out + "/jpeg_saving.png");
            jpeg->close();
        }
    });
    dialog.JpegSavingCommand();  // as the menu item, enabled while paused
    EXPECT_TRUE(jpegShown);
    dialog.RequestShutdown(QDialog::Accepted);
}
