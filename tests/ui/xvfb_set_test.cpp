// Under a real X server (Xvfb): a set of three cameras (a gap, an overlap,
// a clip with a failed frame, a damaged clip, an AVI clip) in the Clips
// panel and its timeline, with the clip that has it open. The
// screenshot stays in the build tree; the marks are checked on screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <cstdlib>

#include "app/set/timeline_layout.h"
#include "app/ui/clips_table_model.h"
#include "app/ui/clips_window.h"
#include "app/ui/player_dialog.h"
#include "app/ui/set_controller.h"
#include "app/ui/set_timeline.h"
#include "tests/set/set_fixture.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

// Whether a pixel near x (2 either side) in rows top..bottom of image is
// like colour.
bool ColourNear(const QImage& image, double x, int top, int bottom, QColor colour)
{
    for (int px = int(x) - 2; px <= int(x) + 2; ++px)
        for (int y = top; y <= bottom; ++y) {
            if (px < 0 || y < 0 || px >= image.width() || y >= image.height())
                continue;
            const QColor c = image.pixelColor(px, y);
            if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
                std::abs(c.blue() - colour.blue()) < 30)
                return true;
        }
    return false;
}

}  // namespace

TEST(Screen, ClipsPanelAndTimelineOfASet)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    CNoticeAnswerer notices;
    const QString out = QString::fromStdString(kBuild + "/tests/ui/screenshots");
    QDir().mkpath(out);
    CPlayerDialog dialog(kBuild);
    ShowStarted(dialog);
    CSetController sets(dialog);
    sets.OpenSet({QString::fromStdString(ev.root)});
    const CClipSet& set = sets.Set();
    ASSERT_TRUE(WaitEvents([&] {
        return !sets.Loading() && set.Size() == 7 && sets.ProgressText().endsWith("7 of 7") &&
               sets.Window()->Progress()->text().endsWith("7 of 7");
    }));

    // The clip with the failed frame, paused after that frame.
    const long failed = set.Find(ev.root + "/cam1/c.exp");
    ASSERT_GE(failed, 0);
    const SET_CLIP c = set.Clip(size_t(failed));
    ASSERT_EQ(c.check.failedFrames, std::vector<uint32_t>{2});
    sets.OpenClip(int(failed), FrameTimeMs(c, 8), false);
    ASSERT_TRUE(WaitEvents([&] {
        return dialog.Core().Thread().ShownVideoFrame(false) >= 0 && dialog.Core().ClipPath() == c.path &&
               sets.Window()->Timeline()->Position() >= c.startMs;
    }));
    CClipsWindow* w = sets.Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    RunEvents(400);
    w->screen()->grabWindow(w->winId()).save(out + "/set_panel.png");
    dialog.screen()->grabWindow(dialog.winId()).save(out + "/set_player.png");

    EXPECT_EQ(w->Table()->model()->rowCount(), 7);
    // The integrity words fit their column, though it was measured while
    // every clip was still "not checked".
    const QString words =
        sets.Model()->data(sets.Model()->index(int(failed), CClipsTableModel::Integrity), Qt::DisplayRole).toString();
    EXPECT_EQ(words, "Frames failed: 1");
    EXPECT_LT(w->Table()->fontMetrics().horizontalAdvance(words),
              w->Table()->columnWidth(CClipsTableModel::Integrity));
    CSetTimeline* t = w->Timeline();
    const QPoint at = t->mapTo(w, QPoint(0, 0));
    const QImage lanes = w->screen()->grabWindow(w->winId(), at.x(), at.y(), t->width(), t->height()).toImage();
    const CTimelineLayout& layout = t->Layout();
    auto laneRows = [&](int lane, int from, int to) {
        const int top = int(layout.LaneTop(lane));
        return std::pair<int, int>(top + from, top + to);
    };
    const int h = int(layout.LaneHeight());
    // Camera 1: the failed frame's red tick, the gap before c hatched.
    {
        const auto [top, bottom] = laneRows(0, 2, h - 3);
        EXPECT_TRUE(ColourNear(lanes, layout.XOf(FrameTimeMs(c, 2)), top, bottom, QColor(230, 0, 0)));
        const SET_CLIP b = set.Clip(size_t(set.Find(ev.root + "/cam1/b.exp")));
        EXPECT_TRUE(ColourNear(lanes, layout.XOf((b.EndMs() + c.startMs) / 2), top + 1, bottom - 1,
                               QColor(200, 80, 80)));
    }
    // Camera 2: the overlap marked above the bars.
    {
        const SET_CLIP d = set.Clip(size_t(set.Find(ev.root + "/cam2/d.exp")));
        const SET_CLIP e = set.Clip(size_t(set.Find(ev.root + "/cam2/e.exp")));
        const auto [top, bottom] = laneRows(1, 1, 3);
        EXPECT_TRUE(ColourNear(lanes, layout.XOf((e.startMs + d.EndMs()) / 2), top, bottom, QColor(230, 140, 0)));
    }
    // Camera 3: the damaged clip's bar.
    {
        const SET_CLIP g = set.Clip(size_t(set.Find(ev.root + "/cam3/g.exp")));
        EXPECT_EQ(g.check.state, ClipIntegrity::Damaged);
        const auto [top, bottom] = laneRows(2, 5, h - 6);
        EXPECT_TRUE(ColourNear(lanes, layout.XOf((g.startMs + g.EndMs()) / 2), top, bottom, QColor(150, 40, 40)));
    }
    // The position line on the frame shown.
    EXPECT_TRUE(ColourNear(lanes, layout.XOf(t->Position()), 1, t->height() - 2, QColor(0, 80, 220)));
    EXPECT_EQ(notices.Total(), 0u);
    dialog.RequestShutdown(QDialog::Accepted);
    ::unsetenv("QUORVEX_CACHE_DIR");
}
