// The Clips panel and the timeline on the offscreen platform: a folder
// opened as a set, F9, a click on the timeline opening a camera's clip at
// the exact frame, playing on into the next clip (the frames shown are the
// clips' own decoded frames) and the pause at a gap, a dropped folder, and a
// single clip hiding the panel.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "app/clipfiles/md5.h"
#include "app/set/timeline_layout.h"
#include "app/ui/clips_table_model.h"
#include "app/ui/clips_window.h"
#include "app/ui/set_controller.h"
#include "app/ui/set_timeline.h"
#include "tests/support/shell.h"
#include "tests/ui/window_fixture.h"

namespace {

constexpr uint32_t kStart = 1767323045;

class SetWindow : public CWindowFixture {
protected:
    SetWindow() : CWindowFixture("set") {}

    void SetUp() override
    {
        CWindowFixture::SetUp();
        ::setenv("QUORVEX_CACHE_DIR", (m_dir + "/cache").c_str(), 1);
        m_set = m_dir + "/evidence";
        std::filesystem::create_directories(m_set);
        m_sets = std::make_unique<CSetController>(*m_dialog);
    }
    void TearDown() override
    {
        m_sets.reset();
        CWindowFixture::TearDown();
    }
    // A 2 s clip (10 frames at 5 fps) of camera from start.
    std::string SetClip(const std::string& name, int camera, uint32_t start, int frames = 10)
    {
        return Clip("evidence/" + name, "--size 176x144 --fps 5 --gop 5 --frames " + std::to_string(frames) +
                                            " --camera " + std::to_string(camera) + " --start " +
                                            std::to_string(start));
    }
    void OpenSetAndWait()
    {
        m_sets->OpenSet({QString::fromStdString(m_set)});
        ASSERT_TRUE(WaitEvents([&] {
            if (m_sets->Loading() || m_sets->Set().Size() == 0)
                return false;
            for (const SET_CLIP& c : m_sets->Set().Clips())
                if (c.check.state == ClipIntegrity::NotChecked || c.check.state == ClipIntegrity::Checking)
                    return false;
            return true;
        }, 20000));
        // The views follow on their next poll.
        const QString done = QString("%1 of %1").arg(m_sets->Set().Size());
        ASSERT_TRUE(WaitEvents([&] { return m_sets->Window()->Progress()->text().endsWith(done); }));
    }
    std::string Playing() { return m_dialog->Core().ClipPath(); }
    // framemd5's digests of a clip (YUY2, as the window holds its pictures)
    // by frame number.
    static std::map<int64_t, std::string> FrameMd5s(const std::string& clip)
    {
        std::map<int64_t, std::string> md5s;
        std::istringstream lines(Shell(std::string(QUORVEX_CLI) + " framemd5 --format yuy2 '" + clip + "' 2>/dev/null"));
        int64_t frame = 0;
        std::string stamp, size, md5;
        while (lines >> frame >> stamp >> size >> md5)
            md5s[frame] = md5;
        return md5s;
    }

    std::string m_set;
    std::unique_ptr<CSetController> m_sets;
};

TEST_F(SetWindow, AFolderFillsThePanelAndTheTimelineAndF9TogglesThem)
{
    SetClip("a.exp", 0, kStart);
    SetClip("b.exp", 0, kStart + 2);
    SetClip("c.exp", 1, kStart + 30);
    OpenSetAndWait();
    CClipsWindow* w = m_sets->Window();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Table()->model()->rowCount(), 3);
    EXPECT_EQ(m_sets->Model()->data(m_sets->Model()->index(2, CClipsTableModel::File), Qt::DisplayRole), "c.exp");
    EXPECT_EQ(m_sets->Model()->data(m_sets->Model()->index(0, CClipsTableModel::Integrity), Qt::DisplayRole),
              "intact");
    EXPECT_EQ(w->CameraFilter()->count(), 3);  // all, 1, 2
    EXPECT_EQ(w->Progress()->text(), "Clips checked: 3 of 3");

    // The camera filter leaves that camera's rows.
    w->CameraFilter()->setCurrentIndex(2);
    EXPECT_EQ(w->Table()->model()->rowCount(), 1);
    w->CameraFilter()->setCurrentIndex(0);

    QAction* openFolder = m_dialog->findChild<QAction*>("openFolder");
    ASSERT_NE(openFolder, nullptr);
    EXPECT_EQ(openFolder->text(), "Open &folder...");
    QTest::keyClick(m_dialog.get(), Qt::Key_F9);
    EXPECT_FALSE(w->isVisible());
    QTest::keyClick(m_dialog.get(), Qt::Key_F9);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SetWindow, AClickOnALaneOpensThatCamerasClipAtTheExactFrame)
{
    SetClip("a.exp", 0, kStart);
    const std::string b = SetClip("b.exp", 1, kStart, 20);
    OpenSetAndWait();
    CSetTimeline* t = m_sets->Window()->Timeline();
    t->resize(800, 120);
    const long clip = m_sets->Set().Find(b);
    ASSERT_GE(clip, 0);
    const SET_CLIP c = m_sets->Set().Clip(size_t(clip));
    const int64_t at = c.startMs + 2500;  // frame 12 or so of 20 over 3.8 s
    const int x = int(t->Layout().XOf(at) + 0.5);
    const int y = int(t->Layout().LaneTop(1) + t->Layout().LaneHeight() / 2);
    ASSERT_EQ(t->CameraAt(QPoint(x, y)), "2");
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(x, y));
    const int64_t frame = FrameAtMs(c, t->Layout().MsAt(x));
    EXPECT_GT(frame, 5);
    ASSERT_TRUE(WaitEvents([&] { return Playing() == b && Shown() == frame; }, 10000))
        << Playing() << " frame " << Shown() << " wanted " << frame;
    EXPECT_EQ(m_sets->Window()->ClipOfRow(m_sets->Window()->Table()->currentIndex().row()), int(clip));
}

TEST_F(SetWindow, PlaysOnIntoTheNextClipAndPausesAtALongGap)
{
    const std::string a = SetClip("a.exp", 0, kStart);
    const std::string b = SetClip("b.exp", 0, kStart + 2);
    const std::string c = SetClip("c.exp", 0, kStart + 4);
    SetClip("d.exp", 0, kStart + 60);
    OpenSetAndWait();
    ASSERT_TRUE(m_sets->PlayOn());
    // The frames each clip shows on the way, by clip.
    std::map<std::string, std::set<int64_t>> shown;
    auto watch = [&](const std::function<bool()>& done) {
        return WaitEvents([&] {
            const int64_t f = Thread().ShownVideoFrame(false);
            if (f >= 0)
                shown[Playing()].insert(f);
            return done();
        }, 15000);
    };
    m_sets->OpenClip(int(m_sets->Set().Find(a)), -1, true);
    ASSERT_TRUE(watch([&] { return Playing() == b; })) << Playing();
    ASSERT_TRUE(watch([&] { return Playing() == c; })) << Playing();
    // c ends 56 s before d: playback pauses at c's end with the gap shown.
    ASSERT_TRUE(watch([&] {
        return m_dialog->Core().Transport() == TransportState::Paused && m_dialog->Core().SliderPercent() == 100;
    }));
    // Each clip played through (a loaded machine may drop a frame, and the
    // last one shows only until the next clip opens).
    for (const std::string& clip : {a, b, c}) {
        EXPECT_GE(shown[clip].size(), 5u) << clip;
        EXPECT_GE(shown[clip].empty() ? -1 : *shown[clip].rbegin(), 7) << clip;
    }
    RunEvents(300);
    EXPECT_EQ(Playing(), c);
    EXPECT_NE(m_sets->Window()->Progress()->text().indexOf("Gap of 0:00:5"), -1)
        << m_sets->Window()->Progress()->text().toStdString();
}

TEST_F(SetWindow, PlayingOnShowsEachClipsOwnDecodedFrames)
{
    // Clips as recorders cut them: b and c begin inside a group whose key
    // frame is in the clip before, and each has its stream headers only in
    // its first key frame. framemd5 decodes each clip alone; what the window
    // shows while playing on must be those frames, and none of the leading
    // delta frames (decoded against the previous clip's pictures). An
    // object at another place in each clip tells their frames apart.
    auto write = [&](const std::string& name, int leadDeltas, uint32_t start, int objectX) {
        return Clip("evidence/" + name,
                    "--size 176x144 --model VM3300 --fps 5 --gop 5 --frames 10 --headers-once --camera 0" +
                        (leadDeltas ? " --lead-deltas " + std::to_string(leadDeltas) : std::string()) +
                        " --start " + std::to_string(start) + " --scene --scene-object 0-99@" +
                        std::to_string(objectX) + ",20,32x32");
    };
    const std::string a = write("a.exp", 0, kStart, 10);
    const std::string b = write("b.exp", 2, kStart + 2, 60);
    const std::string c = write("c.exp", 3, kStart + 4, 110);
    std::map<std::string, std::map<int64_t, std::string>> expected;
    for (const std::string& clip : {a, b, c}) {
        expected[clip] = FrameMd5s(clip);
        ASSERT_GE(expected[clip].size(), 7u) << clip;
    }
    EXPECT_EQ(expected[b].count(0) + expected[b].count(1), 0u);
    OpenSetAndWait();

    // Each step's picture as the playback thread leaves it on screen.
    std::mutex lock;
    std::map<std::string, std::map<int64_t, std::set<std::string>>> shown;
    Thread().SetStepObserver([&](const STEP_TRACE&) {
        const int64_t frame = Thread().ShownVideoFrame(false);
        std::vector<uint8_t> held;
        int w = 0, h = 0;
        HeldFormat format = HeldFormat::Bgr24;
        if (frame < 0 || !m_dialog->Core().Render().CopyHeldPicture(held, &w, &h, &format) ||
            format != HeldFormat::Yuy2)
            return;
        uint8_t digest[16];
        ComputeMd5(held.data(), held.size(), digest);
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        std::lock_guard<std::mutex> lk(lock);
        shown[Playing()][frame].insert(hex);
    });
    m_sets->OpenClip(int(m_sets->Set().Find(a)), -1, true);
    const bool ended = WaitEvents([&] {
        return Playing() == c && m_dialog->Core().Transport() == TransportState::Paused &&
               m_dialog->Core().SliderPercent() == 100;
    }, 20000);
    Thread().SetStepObserver({});
    ASSERT_TRUE(ended) << Playing();

    for (const std::string& clip : {a, b, c}) {
        SCOPED_TRACE(clip);
        EXPECT_GE(shown[clip].size(), 5u);
        for (const auto& [frame, md5s] : shown[clip]) {
            const auto want = expected[clip].find(frame);
            ASSERT_NE(want, expected[clip].end()) << "frame " << frame << " is no decoded frame";
            for (const std::string& md5 : md5s)
                EXPECT_EQ(md5, want->second) << "frame " << frame;
        }
    }
}

TEST_F(SetWindow, ADroppedFolderOpensAsASetAndASingleClipHidesThePanel)
{
    SetClip("a.exp", 0, kStart);
    SetClip("b.exp", 1, kStart);
    const std::string single = Clip("single.exp", "--size 176x144 --fps 5 --frames 5");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_set))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_dialog.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_dialog.get(), &drop);
    ASSERT_TRUE(WaitEvents([&] { return !m_sets->Loading() && m_sets->Set().Size() == 2; }, 10000));
    EXPECT_TRUE(m_sets->Window()->isVisible());
    EXPECT_EQ(CSetController::SetPaths({QString::fromStdString(single)}), QStringList());

    OpenPaused(single);
    ASSERT_TRUE(WaitEvents([&] { return !m_sets->Window()->isVisible(); }));
}

}  // namespace
