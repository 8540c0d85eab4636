// The activity scan in the window, on a scene of the clip writer's with two
// objects on view at known frames (one left, one right): the strip gets the
// segments, N / Shift+N land on their first frames, "Skip quiet parts"
// switches the speed, and a region drawn with Shift+drag scans again and
// leaves out the object outside it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <cstdlib>

#include "app/playback/thread_messages.h"
#include "app/ui/activity_panel.h"
#include "app/ui/picture_slider.h"
#include "app/ui/static_view.h"
#include "tests/ui/window_fixture.h"

namespace {

constexpr int kScanMs = 30000;

class WindowActivity : public CWindowFixture {
protected:
    WindowActivity() : CWindowFixture("activity") {}

    void SetUp() override
    {
        CWindowFixture::SetUp();
        std::filesystem::create_directories(m_dir + "/cache");
        ::setenv("QUORVEX_CACHE_DIR", (m_dir + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        CWindowFixture::TearDown();
        ::unsetenv("QUORVEX_CACHE_DIR");
    }
    // Quiet until frame 100; one object on the left in frames 100-130, one
    // on the right in frames 200-240.
    void OpenScene()
    {
        const std::string clip =
            Clip("scene.exp", "--model QM2070 --size 352x288 --frames 260 --no-audio "
                              "--scene-object 100-130@20,40,40x40:0,2 --scene-object 200-240@250,150,40x40:-1,0");
        OpenPaused(clip);
        ASSERT_TRUE(WaitEvents([&] { return !Panel().Scanning() && Panel().Scan().scores.size() == 260; }, kScanMs));
    }
    CActivityPanel& Panel() { return *m_dialog->Activity(); }
    QAction* MenuItem(const char* name) { return Panel().Menu()->findChild<QAction*>(name); }
    // Waits for the paused frame on screen and in the title.
    bool ShowsFrame(int64_t frame)
    {
        return WaitEvents([&] { return m_dialog->TitleFrame() == frame && Thread().ShownVideoFrame(false) == frame; });
    }
};

TEST_F(WindowActivity, StripSegmentsAndSegmentKeys)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene());
    const std::vector<ACTIVITY_SEGMENT> segments = Panel().Strip()->Segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NEAR(segments[0].first, 100, 2);
    EXPECT_NEAR(segments[0].last, 130, 2);
    EXPECT_NEAR(segments[1].first, 200, 2);
    EXPECT_NEAR(segments[1].last, 240, 2);
    EXPECT_TRUE(Panel().Strip()->isVisible());
    EXPECT_EQ(Panel().Strip()->Frames(), 260u);

    // N forward to each first frame and no further; Shift+N back.
    QTest::keyClick(m_dialog->Slider(), Qt::Key_N);
    EXPECT_TRUE(ShowsFrame(segments[0].first));
    QTest::keyClick(m_dialog.get(), Qt::Key_N);
    EXPECT_TRUE(ShowsFrame(segments[1].first));
    QTest::keyClick(m_dialog->Slider(), Qt::Key_N);
    RunEvents(200);
    EXPECT_EQ(m_dialog->TitleFrame(), segments[1].first);
    QTest::keyClick(m_dialog->Slider(), Qt::Key_N, Qt::ShiftModifier);
    EXPECT_TRUE(ShowsFrame(segments[0].first));
    QTest::keyClick(m_dialog->Slider(), Qt::Key_N, Qt::ShiftModifier);
    RunEvents(200);
    EXPECT_EQ(m_dialog->TitleFrame(), segments[0].first);

    // The threshold panel: above the objects' share nothing is left.
    MenuItem("activityThresholdMenu")->trigger();
    auto* slider = Panel().ThresholdPanel()->findChild<QSlider*>("activityThresholdSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(Panel().ThresholdPanel()->isVisible());
    slider->setValue(slider->maximum());
    EXPECT_TRUE(Panel().Strip()->Segments().empty());
    slider->setValue(25);
    EXPECT_EQ(Panel().Strip()->Segments().size(), 2u);
}

TEST_F(WindowActivity, SkipQuietPartsSwitchesTheSpeed)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene());
    MenuItem("activitySkipQuiet")->trigger();
    EXPECT_TRUE(Panel().SkipQuiet());
    m_dialog->PlayCommand();
    // The quiet start at 8x, the first object at 1x.
    EXPECT_TRUE(WaitEvents([&] { return m_dialog->SpeedQuarters() == SPEED_EIGHT; }, 10000));
    int64_t at = -1;
    EXPECT_TRUE(WaitEvents([&] {
        at = Thread().ShownVideoFrame(false);
        return m_dialog->SpeedQuarters() == SPEED_NORMAL;
    }, 10000));
    EXPECT_GE(at, 60);
    EXPECT_LE(at, 131);
    EXPECT_TRUE(WaitEvents([&] { return Thread().SpeedQuarters() == SPEED_NORMAL; }));
    // Off again: normal speed whatever the part.
    EXPECT_TRUE(WaitEvents([&] { return m_dialog->SpeedQuarters() == SPEED_EIGHT; }, 10000));
    MenuItem("activitySkipQuiet")->trigger();
    EXPECT_FALSE(Panel().SkipQuiet());
    EXPECT_EQ(m_dialog->SpeedQuarters(), SPEED_NORMAL);
    RunEvents(300);
    EXPECT_EQ(m_dialog->SpeedQuarters(), SPEED_NORMAL);
}

TEST_F(WindowActivity, RegionScansAgainAndLeavesOutTheObjectOutside)
{
    ASSERT_NO_FATAL_FAILURE(OpenScene());
    ASSERT_EQ(Panel().Segments().size(), 2u);
    CStaticView* pane = m_dialog->Pane();
    const int w = pane->width(), h = pane->height();
    // A plain drag is not a region.
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(w / 20, h / 20));
    QTest::mouseMove(pane, QPoint(w / 3, h / 2));
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(w / 3, h / 2));
    EXPECT_TRUE(Panel().Region().isEmpty());
    // Shift+drag over the left part of the picture (letterboxed in the pane).
    const QRectF pic = Panel().RegionFrame()->PictureRect();
    auto at = [&](double fx, double fy) {
        return QPoint(int(pic.left() + fx * pic.width()), int(pic.top() + fy * pic.height()));
    };
    QTest::mousePress(pane, Qt::LeftButton, Qt::ShiftModifier, at(0.02, 0.02));
    QTest::mouseMove(pane, at(0.25, 0.5));
    QTest::mouseMove(pane, at(0.45, 0.95));
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::ShiftModifier, at(0.45, 0.95));
    EXPECT_FALSE(Panel().Region().isEmpty());
    EXPECT_TRUE(Panel().RegionFrame()->isVisible());
    ASSERT_TRUE(WaitEvents([&] { return !Panel().Scanning() && !Panel().ScanParams().roi.Empty(); }, kScanMs));
    const ACTIVITY_ROI roi = Panel().ScanParams().roi;
    EXPECT_NEAR(roi.x, 352 / 50, 2);
    EXPECT_NEAR(roi.x + roi.width, 352 * 45 / 100, 3);
    ASSERT_EQ(Panel().Segments().size(), 1u);
    EXPECT_NEAR(Panel().Segments()[0].first, 100, 2);
    EXPECT_NEAR(Panel().Segments()[0].last, 130, 2);
    EXPECT_EQ(Panel().Strip()->Segments().size(), 1u);

    // Escape clears the region first (the marks stay), and the whole frame is scanned again.
    m_dialog->MarkInCommand();
    const int64_t in = m_dialog->MarkIn();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(Panel().Region().isEmpty());
    EXPECT_FALSE(Panel().RegionFrame()->isVisible());
    EXPECT_EQ(m_dialog->MarkIn(), in);
    ASSERT_TRUE(WaitEvents([&] { return !Panel().Scanning() && Panel().ScanParams().roi.Empty(); }, kScanMs));
    EXPECT_EQ(Panel().Segments().size(), 2u);
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(m_dialog->MarkIn(), -1);
}

TEST_F(WindowActivity, AnotherClipReplacesTheScan)
{
    // Opened while the first clip's scan may still run: the strip shows the
    // second clip's scan, not the first's.
    const std::string busy = Clip("busy.exp", "--model QM2070 --size 352x288 --frames 300 --no-audio "
                                              "--scene-object 50-250@20,40,60x60:1,0");
    const std::string other = Clip("other.exp", "--model QM2070 --size 352x288 --frames 90 --no-audio --scene");
    m_dialog->OpenCurrentPath(QString::fromStdString(busy));
    ASSERT_TRUE(WaitEvents([&] { return Panel().Scanning(); }));
    OpenPaused(other);
    ASSERT_TRUE(WaitEvents([&] { return !Panel().Scanning() && Panel().Scan().scores.size() == 90; }, kScanMs));
    RunEvents(200);
    EXPECT_EQ(Panel().Strip()->Frames(), 90u);
    EXPECT_TRUE(Panel().Segments().empty());
}

}  // namespace
