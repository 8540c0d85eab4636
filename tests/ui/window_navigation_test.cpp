// Frame stepping, playback speed, the Shift release of the slider, the
// "go to time" entry and the frame number, as the window's keys and menu
// run them.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>

#include "app/clipfiles/md5.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
const std::string kSample = kBuild + "/sample/sample.exp";

class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dialog = std::make_unique<CPlayerDialog>(kBuild);
        ShowStarted(*m_dialog);
        m_dialog->OpenCurrentPath(QString::fromStdString(kSample));
        ASSERT_TRUE(WaitEvents([&] { return m_dialog->Slider()->GetPos() >= 5; }));
        m_dialog->PauseCommand();
        // The index knows every frame once built.
        ASSERT_TRUE(WaitEvents([&] { return Thread().VideoFrameCount() > 20 && Thread().ShownVideoFrame() >= 0; }));
        // The title names the frame on screen.
        ASSERT_TRUE(WaitEvents([&] { return m_dialog->TitleFrame() == Thread().ShownVideoFrame(); }));
        RunEvents(100);
    }
    void TearDown() override
    {
        m_dialog->RequestShutdown(QDialog::Accepted);
        m_dialog.reset();
    }
    CDisplayThread& Thread() { return m_dialog->Core().Thread(); }
    int64_t Shown() { return Thread().ShownVideoFrame(); }
    QString Time() { return m_dialog->findChild<QLabel*>(QString::number(IDC_TIME))->text(); }
    size_t PaneHash()
    {
        RunEvents(50);
        const QImage image = m_dialog->Pane()->PaneSnapshot();
        return qHashBits(image.constBits(), size_t(image.sizeInBytes()));
    }
    // Waits until frame is on screen.
    bool ShowsFrame(int64_t frame) { return WaitEvents([&] { return Shown() == frame; }); }

    CNoticeAnswerer m_notices;
    std::unique_ptr<CPlayerDialog> m_dialog;
};

}  // namespace

TEST_F(Navigation, FrameKeysStepPictureSliderAndPanel)
{
    m_dialog->Core().ExactSeek(0);
    ASSERT_TRUE(ShowsFrame(0)) << Shown();
    const size_t first = PaneHash();
    const QString firstTime = Time();

    // "." and Ctrl+Right forward, "," and Ctrl+Left back; also on the slider and buttons.
    QTest::keyClick(m_dialog.get(), Qt::Key_Period);
    ASSERT_TRUE(ShowsFrame(1));
    EXPECT_NE(PaneHash(), first);
    QTest::keyClick(m_dialog->Slider(), Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(ShowsFrame(2));
    QTest::keyClick(m_dialog->findChild<QWidget*>(QString::number(IDC_PLAY)), Qt::Key_Comma);
    ASSERT_TRUE(ShowsFrame(1));
    QTest::keyClick(m_dialog->findChild<QWidget*>(QString::number(IDC_WATERMARK)), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(ShowsFrame(0));
    EXPECT_EQ(PaneHash(), first);
    EXPECT_EQ(m_dialog->Core().Transport(), TransportState::Paused);
    EXPECT_TRUE(m_dialog->StillCommandsAllowed());

    // Stepping through a second of frames moves the panel's time and the slider.
    const int64_t total = Thread().VideoFrameCount();
    for (int i = 0; i < 40 && Shown() + 1 < total; ++i) {
        const int64_t next = Shown() + 1;
        QTest::keyClick(m_dialog.get(), Qt::Key_Period);
        ASSERT_TRUE(ShowsFrame(next));
    }
    EXPECT_NE(Time(), firstTime);
    EXPECT_GT(m_dialog->Slider()->GetPos(), 0);
    EXPECT_EQ(m_notices.Total(), 0u);
}

TEST_F(Navigation, SpeedKeysAndTitle)
{
    const struct {
        Qt::Key key;
        int quarters;
        const char* suffix;
    } steps[] = {
        {Qt::Key_BracketRight, 8, " [2x]"},     {Qt::Key_BracketRight, 16, " [4x]"},
        {Qt::Key_BracketRight, 32, " [8x]"},    {Qt::Key_BracketRight, 32, " [8x]"},  // the top speed stays
        {Qt::Key_Backspace, 4, ""},             {Qt::Key_BracketLeft, 2, " [1/2x]"},
        {Qt::Key_BracketLeft, 1, " [1/4x]"},    {Qt::Key_BracketLeft, 1, " [1/4x]"},
        {Qt::Key_Backspace, 4, ""},
    };
    // The speed suffix follows the frame number, which a late step may still change.
    const auto speedSuffix = [&] {
        const QString now = m_dialog->windowTitle();
        const int at = now.lastIndexOf(" [");
        return at >= 0 && now.endsWith("]") ? now.mid(at).toStdString() : std::string();
    };
    for (const auto& s : steps) {
        QTest::keyClick(m_dialog->Slider(), s.key);
        EXPECT_EQ(m_dialog->SpeedQuarters(), s.quarters);
        EXPECT_TRUE(WaitEvents([&] { return Thread().SpeedQuarters() == s.quarters; })) << s.quarters;
        EXPECT_EQ(speedSuffix(), s.suffix);
    }
}

TEST_F(Navigation, ShiftReleaseSeeksExactly)
{
    CPictureSlider* slider = m_dialog->Slider();
    const int64_t total = Thread().VideoFrameCount();
    const QPoint at(slider->PosToPixel(50), 5);
    QTest::mousePress(slider, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_TRUE(ShowsFrame(50 * total / 100)) << Shown() << " of " << total;
    EXPECT_EQ(m_dialog->Core().Transport(), TransportState::Paused);
    EXPECT_FALSE(Thread().Playing());

    // Without Shift the release seeks and plays as before.
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    EXPECT_EQ(m_dialog->Core().Transport(), TransportState::Playing);
}

TEST_F(Navigation, GoToTimeEntry)
{
    // The time shown some frames in, then back to the start and there by the entry.
    m_dialog->Core().ExactSeek(0);
    ASSERT_TRUE(ShowsFrame(0)) << Shown();
    const int64_t target = std::min<int64_t>(60, Thread().VideoFrameCount() - 1);
    for (int64_t i = 1; i <= target; ++i) {
        QTest::keyClick(m_dialog.get(), Qt::Key_Period);
        ASSERT_TRUE(ShowsFrame(i));
    }
    RunEvents(50);
    const QString when = Time();
    m_dialog->Core().ExactSeek(0);
    ASSERT_TRUE(ShowsFrame(0)) << Shown();

    QString asked;
    m_dialog->SetTimeAsker([&](const QString& format) {
        asked = format;
        return when;
    });
    m_dialog->Action(ID_GO_TO_TIME)->trigger();
    EXPECT_EQ(asked, "dd/mm/yyyy hh:mm:ss");
    EXPECT_TRUE(WaitEvents([&] { return Shown() > 0 && Shown() <= target && Time() == when; }))
        << Shown() << " " << Time().toStdString() << " " << when.toStdString();

    // A text that is no time: a notice, and the picture stays.
    const int64_t before = Shown();
    m_dialog->SetTimeAsker([](const QString&) { return QString("31/02/2020 10:00:00"); });
    m_dialog->GoToTimeCommand();
    EXPECT_TRUE(WaitEvents([&] { return m_notices.Total() == 1; }));
    EXPECT_EQ(Shown(), before);
}

TEST(WindowFrameNumber, GoToTitleAndMarksNameFramemd5sFrame)
{
    // Frames 0-2 are delta frames of a cut group, frame 10 (a key frame)
    // does not decode and 11-16 wait: frame 18 is the 9th picture.
    TempDir dir;
    const std::string clip = dir / "lead.exp";
    int status = -1;
    Shell(std::string(QV_CLIPWRITER) + " '" + clip +
              "' --model VM3300 --size 176x144 --frames 24 --gop 7 --lead-deltas 3 --flip-record 13 "
              "--flip-offset 0 >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    const std::string lines = Shell(std::string(QUORVEX_CLI) + " framemd5 --format yuy2 '" + clip + "' 2>/dev/null");
    const size_t at = lines.find("\n18 ");
    ASSERT_NE(at, std::string::npos) << lines;
    const std::string md5 = lines.substr(lines.find(' ', lines.find('x', at)) + 1, 32);

    CNoticeAnswerer notices;
    CPlayerDialog dialog(QUORVEX_BUILD_DIR);
    ShowStarted(dialog);
    dialog.OpenCurrentPath(QString::fromStdString(clip));
    CDisplayThread& thread = dialog.Core().Thread();
    ASSERT_TRUE(WaitEvents([&] { return dialog.Core().m_bClipOpened.load() && thread.VideoFrameCount() == 24; }));
    dialog.PauseCommand();
    dialog.SetTimeAsker([](const QString&) { return QString(" 18 "); });
    dialog.GoToTimeCommand();
    ASSERT_TRUE(WaitEvents([&] { return thread.ShownVideoFrame() == 18 && dialog.TitleFrame() == 18; }))
        << thread.ShownVideoFrame() << " " << dialog.TitleFrame();
    EXPECT_TRUE(dialog.windowTitle().endsWith(" – Frame 18")) << dialog.windowTitle().toStdString();

    // The picture on screen is framemd5's frame 18.
    std::vector<uint8_t> held;
    int w = 0, h = 0;
    HeldFormat format = HeldFormat::Bgr24;
    ASSERT_TRUE(dialog.Core().Render().CopyHeldPicture(held, &w, &h, &format));
    ASSERT_EQ(format, HeldFormat::Yuy2);
    ASSERT_EQ(held.size(), size_t(w) * size_t(h) * 2);
    uint8_t digest[16];
    ComputeMd5(held.data(), held.size(), digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(std::string(hex), md5);

    // The in-point is the same frame; a frame past the end is refused.
    dialog.MarkInCommand();
    EXPECT_EQ(dialog.MarkIn(), 18);
    dialog.SetTimeAsker([](const QString&) { return QString("24"); });
    dialog.GoToTimeCommand();
    EXPECT_TRUE(WaitEvents([&] { return notices.Total() == 1; }));
    EXPECT_EQ(thread.ShownVideoFrame(), 18);

    // Playing drops the number from the title.
    dialog.PlayCommand();
    EXPECT_TRUE(WaitEvents([&] { return dialog.TitleFrame() == -1; }));
    dialog.RequestShutdown(QDialog::Accepted);
}
