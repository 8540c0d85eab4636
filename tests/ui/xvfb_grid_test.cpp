// Under a real X server (Xvfb): "cameras side by side", 2 x 2, playing,
// with one view zoomed and one camera that starts later ("no recording").
// The screenshot stays in the build tree.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/set/clip_set_model.h"
#include "app/ui/grid_pane.h"
#include "app/ui/grid_window.h"
#include "tests/ui/ui_test_support.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

// The share of a pane's picture area that is not black.
double LitShare(const QImage& image)
{
    int lit = 0, all = 0;
    for (int y = 4; y < image.height() * 3 / 4; y += 3)
        for (int x = 4; x < image.width() - 4; x += 3, ++all)
            lit += qGray(image.pixel(x, y)) > 24;
    return all ? double(lit) / all : 0.0;
}

}  // namespace

TEST(Screen, CamerasSideBySide)
{
    const std::string dir = kBuild + "/tests/ui/xvfb_grid";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/set");
    ::setenv("QUORVEX_CACHE_DIR", (dir + "/cache").c_str(), 1);
    const uint32_t start = 1767323045;
    for (uint32_t camera = 0; camera < 4; ++camera) {
        CLIP_OPTIONS o;
        o.file.model = "QM2070";
        o.width = 352, o.height = 288, o.frames = 150, o.gop = 25, o.audio = false;
        o.camera = camera, o.startTime = start + (camera == 2 ? 30 : 0);
        CLIP_RESULT r;
        ASSERT_TRUE(MakeExportClip(dir + "/set/cam" + std::to_string(camera) + ".exp", o, &r)) << r.error;
    }
    CClipSet set;
    set.Load({dir + "/set"}, false);
    ASSERT_EQ(set.Size(), 4u);

    CGridWindow window(set, 4, [](const char*, const char*, const char* def) { return QString::fromUtf8(def); });
    window.resize(1000, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitEvents([&] { return window.Loaded(); }));
    EXPECT_EQ(window.Chooser(3)->currentText(), QStringLiteral("Camera 4"));

    // A click makes view 1 active; Ctrl+wheel zooms it about its centre.
    CGridPane* zoomed = window.Pane(1);
    QTest::mouseClick(zoomed, Qt::LeftButton, Qt::NoModifier, zoomed->rect().center());
    ASSERT_TRUE(WaitEvents([&] { return window.Active() == 1; }));
    for (int i = 0; i < 6; ++i) {
        QWheelEvent wheel(QPointF(zoomed->rect().center()), zoomed->mapToGlobal(QPointF(zoomed->rect().center())),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(zoomed, &wheel);
    }
    EXPECT_GT(zoomed->Zoom(), 3.0);

    window.PlayPause();
    ASSERT_TRUE(WaitEvents([&] { return window.Player().Playing(); }));
    ASSERT_TRUE(WaitEvents([&] {
        return !window.Pane(0)->Picture().isNull() && !window.Pane(1)->Picture().isNull() &&
               !window.Pane(3)->Picture().isNull();
    }));
    RunEvents(1000);
    EXPECT_TRUE(window.Player().Playing());
    EXPECT_TRUE(window.Pane(2)->Picture().isNull());  // camera 3 starts 30 s later

    const QString out = QString::fromStdString(kBuild + "/tests/ui/screenshots");
    QDir().mkpath(out);
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    shot.save(out + "/grid_2x2_playing.png");
    const auto grab = [&](CGridPane* pane) {
        const QPoint at = pane->mapTo(&window, QPoint(0, 0));
        return shot.copy(at.x(), at.y(), pane->width(), pane->height()).toImage();
    };
    const QImage whole = grab(window.Pane(0)), near = grab(window.Pane(1));
    EXPECT_GT(LitShare(whole), 0.5);
    // Zoomed, the frame fills the view to its sides; whole, it is letterboxed.
    EXPECT_LT(qGray(whole.pixel(8, whole.height() / 3)), 24);
    EXPECT_GT(qGray(near.pixel(8, near.height() / 3)), 24);
    EXPECT_LT(LitShare(grab(window.Pane(2))), 0.1);  // "no recording" on black

    // A double click shows the view alone, another brings the grid back.
    QTest::mouseDClick(window.Pane(3), Qt::LeftButton, Qt::NoModifier, window.Pane(3)->rect().center());
    ASSERT_TRUE(WaitEvents([&] { return window.Alone() == 3 && !window.Pane(0)->isVisible(); }));
    RunEvents(300);
    window.screen()->grabWindow(window.winId()).save(out + "/grid_alone.png");
    QTest::mouseDClick(window.Pane(3), Qt::LeftButton, Qt::NoModifier, window.Pane(3)->rect().center());
    ASSERT_TRUE(WaitEvents([&] { return window.Alone() < 0 && window.Pane(0)->isVisible(); }));
    window.Player().Pause();
}
