// Under a real X server (Xvfb): the activity scan's heat strip along the
// slider after a jump with N, and a region drawn with Shift+drag shown as a
// frame over the picture. The screenshots stay in the build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/ui/activity_panel.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "tests/ui/ui_test_support.h"
#include "tools/clipwriter/activity_scene.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

}  // namespace

TEST(Screen, ActivityStripAndRegion)
{
    const std::string dir = kBuild + "/tests/ui/xvfb_activity";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/cache");
    ::setenv("QUORVEX_CACHE_DIR", (dir + "/cache").c_str(), 1);
    // Quiet but for one object on the left (frames 60-100) and one on the right (130-170).
    ACTIVITY_SCENE scene;
    scene.objects = {{60, 100, 30, 40, 48, 48, 1, 2}, {130, 170, 260, 160, 48, 48, -1, 0}};
    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = 352, o.height = 288, o.frames = 200;
    o.audio = false;
    o.source = ScenePictureSource(scene);
    CLIP_RESULT r;
    const std::string clip = dir + "/scene.exp";
    ASSERT_TRUE(MakeExportClip(clip, o, &r)) << r.error;

    CNoticeAnswerer notices;
    const QString out = QString::fromStdString(kBuild + "/tests/ui/screenshots");
    QDir().mkpath(out);
    CPlayerDialog dialog(kBuild);
    ShowStarted(dialog);
    CActivityPanel& panel = *dialog.Activity();
    dialog.OpenCurrentPath(QString::fromStdString(clip));
    ASSERT_TRUE(WaitEvents([&] { return dialog.Core().Thread().ShownVideoFrame(false) >= 0; }, 8000));
    dialog.PauseCommand();
    ASSERT_TRUE(WaitEvents([&] { return !panel.Scanning() && panel.Segments().size() == 2; }, 20000));

    // N: the first segment's first frame, the strip along the slider.
    QTest::keyClick(&dialog, Qt::Key_N);
    const int64_t first = panel.Segments()[0].first;
    EXPECT_TRUE(WaitEvents([&] { return dialog.TitleFrame() == first; }));
    RunEvents(300);
    dialog.screen()->grabWindow(dialog.winId()).save(out + "/activity_strip.png");
    CPictureSlider* slider = dialog.Slider();
    const QPoint at = slider->mapTo(&dialog, QPoint(0, 0));
    const QImage strip = dialog.screen()->grabWindow(dialog.winId(), at.x(), at.y(), slider->width(), slider->height()).toImage();
    // The segment row (the strip's foot) is yellow under the segment and dark elsewhere.
    const int y = slider->height() - 1;
    const QColor busy = strip.pixelColor(panel.Strip()->FramePixel((first + panel.Segments()[0].last) / 2), y);
    const QColor quiet = strip.pixelColor(panel.Strip()->FramePixel(20), y);
    EXPECT_GT(busy.red(), 200);
    EXPECT_GT(busy.green(), 150);
    EXPECT_LT(quiet.red(), 80);

    // Shift+drag over the left half: the frame over the picture, a new scan.
    CStaticView* pane = dialog.Pane();
    const QRectF pic = panel.RegionFrame()->PictureRect();
    const QPoint from(int(pic.left() + pic.width() / 40), int(pic.top() + pic.height() / 40)),
        to(int(pic.left() + pic.width() * 45 / 100), int(pic.top() + pic.height() * 9 / 10));
    QTest::mousePress(pane, Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(pane, to);
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::ShiftModifier, to);
    ASSERT_TRUE(WaitEvents([&] { return !panel.Scanning() && !panel.ScanParams().roi.Empty(); }, 20000));
    RunEvents(300);
    dialog.screen()->grabWindow(dialog.winId()).save(out + "/activity_region.png");
    EXPECT_EQ(panel.Segments().size(), 1u);
    const QPoint paneAt = pane->mapTo(&dialog, QPoint(0, 0));
    const QImage shown =
        dialog.screen()->grabWindow(dialog.winId(), paneAt.x(), paneAt.y(), pane->width(), pane->height()).toImage();
    // The frame's yellow line on its left edge, half way down.
    bool yellow = false;
    for (int x = std::max(0, from.x() - 3); x <= from.x() + 3; ++x) {
        const QColor c = shown.pixelColor(x, (from.y() + to.y()) / 2);
        yellow = yellow || (c.red() > 200 && c.green() > 150 && c.blue() < 100);
    }
    EXPECT_TRUE(yellow);
    EXPECT_EQ(notices.Total(), 0u);
    dialog.RequestShutdown(QDialog::Accepted);
    ::unsetenv("QUORVEX_CACHE_DIR");
}
