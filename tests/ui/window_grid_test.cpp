// "Cameras side by side" on the offscreen platform: the View menu opens it
// on the set, a view's camera is chosen, "Align here" steps one view alone
// (its offset in its caption and in the case's offsets) while the others
// hold, and the player's window follows the active view's frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "app/case/case_store.h"
#include "app/playback/display_thread.h"
#include "app/ui/case_controller.h"
#include "app/ui/grid_controller.h"
#include "app/ui/grid_pane.h"
#include "app/ui/grid_window.h"
#include "app/ui/player_dialog.h"
#include "app/ui/set_controller.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

}  // namespace

TEST(WindowGrid, OpensOnTheSetAlignsOneViewAndTheWindowFollows)
{
    TempDir dir;
    ::setenv("QUORVEX_CACHE_DIR", (dir / "cache").c_str(), 1);
    std::filesystem::create_directories(dir / "set");
    for (uint32_t camera = 0; camera < 3; ++camera) {
        CLIP_OPTIONS o;
        o.file.model = "QM2070";
        o.width = 176, o.height = 144, o.fps = 5, o.frames = 20, o.gop = 5, o.audio = false;
        o.camera = camera;
        CLIP_RESULT r;
        ASSERT_TRUE(MakeExportClip(dir / ("set/cam" + std::to_string(camera) + ".exp"), o, &r)) << r.error;
    }
    CPlayerDialog dialog(kBuild);
    CSetController sets(dialog);
    CGridController grid(dialog, sets);
    CCaseController cases(dialog);
    LinkCameraOffsets(cases, grid);
    const std::string casePath = dir / "case.json";
    cases.SetBookmarkAsker([](const QString&, QString*, QString*) { return true; });
    cases.SetPathChooser([&](const QString&, const QString&, bool) { return QString::fromStdString(casePath); });
    ShowStarted(dialog);
    sets.OpenSet({QString::fromStdString(dir / "set")});
    ASSERT_TRUE(WaitEvents([&] { return !sets.Loading() && sets.Set().Size() == 3; }));

    grid.Menu()->findChild<QAction*>(QStringLiteral("grid1x2"))->trigger();
    CGridWindow* window = grid.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitEvents([&] { return window->Loaded(); }));
    EXPECT_EQ(window->ViewCount(), 2);
    // View 1 shows the third camera.
    QComboBox* chooser = window->Chooser(1);
    ASSERT_EQ(chooser->count(), 3);
    chooser->setCurrentIndex(2);
    emit chooser->activated(2);
    ASSERT_TRUE(WaitEvents([&] { return window->Pane(1)->toolTip().startsWith(QStringLiteral("Camera 3 ")); }));

    // Two steps of the grid, then view 1 aligned two frames on alone.
    window->SetActive(0);
    QTest::keyClick(window, Qt::Key_Period);
    QTest::keyClick(window, Qt::Key_Period);
    window->SetAligning(1);
    QTest::keyClick(window, Qt::Key_Period);
    QTest::keyClick(window, Qt::Key_Period);
    window->SetAligning(-1);
    ASSERT_TRUE(WaitEvents([&] { return window->Pane(1)->toolTip().contains(QStringLiteral("Offset (ms): +400")); }));
    EXPECT_FALSE(window->Pane(0)->toolTip().contains(QStringLiteral("Offset")));
    const auto offsets = window->CameraOffsets();
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0], (CASE_CAMERA_OFFSET{"3", 400, false}));

    // Paused, the player's window shows the active view's clip at its frame.
    window->SetActive(1);
    ASSERT_TRUE(WaitEvents([&] {
        return dialog.Core().ClipPath() == dir / "set/cam2.exp" && dialog.Core().Thread().ShownVideoFrame(false) == 4;
    }));
    // A bookmark there keeps the offset; the case keeps the camera's.
    cases.BookmarkCommand();
    CASE_FILE saved;
    std::string error;
    ASSERT_TRUE(LoadCaseFile(casePath, &saved, &error)) << error;
    ASSERT_EQ(saved.bookmarks.size(), 1u);
    EXPECT_EQ(saved.bookmarks[0].frame, 4);
    EXPECT_EQ(saved.bookmarks[0].timeOffset, "+400 ms");
    EXPECT_EQ(saved.settings.cameraOffsets, offsets);
    window->SetActive(0);
    ASSERT_TRUE(WaitEvents([&] {
        return dialog.Core().ClipPath() == dir / "set/cam0.exp" && dialog.Core().Thread().ShownVideoFrame(false) == 2;
    }));
    cases.BookmarkCommand();
    ASSERT_TRUE(LoadCaseFile(casePath, &saved, &error)) << error;
    ASSERT_EQ(saved.bookmarks.size(), 2u);
    EXPECT_EQ(saved.bookmarks[1].timeOffset, "");

    // Offsets from a case reach the views of their cameras.
    window->SetCameraOffsets({{"1", 3, true}});
    EXPECT_TRUE(window->Pane(0)->toolTip().contains(QStringLiteral("Offset (frames): +3")));
    EXPECT_FALSE(window->Pane(1)->toolTip().contains(QStringLiteral("Offset")));
    window->close();
}
