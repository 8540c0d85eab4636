// The window as a reviewer tries it, with real keys and clicks: Space never
// changes the check box, a failed check names its frame and marks it, First
// and End show their picture and time, a refused or empty file leaves
// nothing of the clip before, and the date order and "go to time" agree.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/ui/picture_button.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/window_fixture.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
const std::string kSample = kBuild + "/sample/sample.exp";

class WindowFaults : public CWindowFixture {
protected:
    WindowFaults() : CWindowFixture("faults") {}
    QString Time() { return Label(IDC_TIME)->text(); }
    QString Status()
    {
        auto* status = m_dialog->findChild<QLabel*>("status");
        return status ? status->toolTip() : QString("(no status line)");
    }
    size_t PaneHash()
    {
        RunEvents(50);
        const QImage image = m_dialog->Pane()->PaneSnapshot();
        return qHashBits(image.constBits(), size_t(image.sizeInBytes()));
    }
    bool MenuEnabled(int id)
    {
        for (QObject* o : m_dialog->Action(id)->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o))
                emit menu->aboutToShow();
        return m_dialog->Action(id)->isEnabled();
    }
    std::string Toggles()
    {
        const bool play = m_dialog->Button(IDC_PLAY)->GetChecked(), pause = m_dialog->Button(IDC_PAUSE)->GetChecked();
        return play ? (pause ? "??" : "PL") : (pause ? "PA" : "--");
    }
    // With QUORVEX_SHOTS set (a folder), the window as the screen shows it
    // is kept there as name.png (runs under Xvfb, to be looked at).
    void Shot(const char* name)
    {
        const char* dir = std::getenv("QUORVEX_SHOTS");
        if (!dir)
            return;
        RunEvents(100);
        QPixmap shot = m_dialog->screen()->grabWindow(m_dialog->winId());
        if (shot.isNull() || QGuiApplication::platformName() == "offscreen")
            shot = m_dialog->grab();
        shot.save(QString("%1/%2.png").arg(dir, name));
    }
    // The same of the next message box, before the answerer closes it.
    void ShotNotice(const char* name)
    {
        const char* dir = std::getenv("QUORVEX_SHOTS");
        if (!dir)
            return;
        auto* timer = new QTimer(m_dialog.get());
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, [timer, name, path = QString(dir)] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(QString("%1/%2.png").arg(path, name));
                timer->stop();
            }
        });
        timer->start();
    }
};

// Red pixels in the slider as painted.
int RedPixels(QWidget* slider)
{
    const QImage image = slider->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    return n;
}

}  // namespace

TEST_F(WindowFaults, SpacePlaysAndPausesAndNeverChangesTheCheckBox)
{
    OpenPaused(kSample);
    auto* box = m_dialog->findChild<QCheckBox*>(QString::number(IDC_WATERMARK));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
    EXPECT_TRUE(WaitEvents([&] { return Thread().IntegrityCheckOn(); }));

    // Space sent to the box, a button, the slider, the date order and the
    // window: play and pause in turn, the box stays ticked.
    QWidget* targets[] = {box, m_dialog->Button(IDC_STOP), m_dialog->Slider(),
                          m_dialog->findChild<QWidget*>(QString::number(IDC_DATE_ORDER)), m_dialog.get()};
    TransportState expected = TransportState::Playing;
    for (QWidget* w : targets) {
        QTest::keyClick(w, Qt::Key_Space);
        EXPECT_EQ(m_dialog->Core().Transport(), expected) << w->objectName().toStdString();
        EXPECT_TRUE(box->isChecked()) << w->objectName().toStdString();
        expected = expected == TransportState::Playing ? TransportState::Paused : TransportState::Playing;
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no list opened
    EXPECT_TRUE(Thread().IntegrityCheckOn());
    // A click on the box does not keep the keyboard: it stays where it was.
    EXPECT_FALSE(box->hasFocus());
}

TEST_F(WindowFaults, FailedCheckNamesTheFrameMarksTheSliderAndSaysWhatIsNotShown)
{
    // 30 frames, a key frame every 10; record 11 is video frame 10, a key frame.
    const std::string bad = Clip("bad.exp", "--model QM2070 --frames 30 --gop 10 --no-audio --flip-record 11");
    auto* box = m_dialog->findChild<QCheckBox*>(QString::number(IDC_WATERMARK));
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ(RedPixels(m_dialog->Slider()), 0);
    ShotNotice("failed-check-notice");
    m_dialog->OpenCurrentPath(QString::fromStdString(bad));
    ASSERT_TRUE(WaitEvents([&] { return Notices("watermark check") == 1; }));
    const QString notice = QString::fromStdString(m_notices.Last());
    EXPECT_TRUE(notice.startsWith("A frame failed the watermark check. The clip may have been altered.")) << m_notices.Last();
    EXPECT_TRUE(notice.contains(QRegularExpression("Frame 10, recorded \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")))
        << m_notices.Last();
    RunEvents(100);
    EXPECT_GT(RedPixels(m_dialog->Slider()), 0);
    EXPECT_EQ(Status(), "Frames 10 to 19 are not shown: frame 10 failed the watermark check.");
    Shot("failed-check");

    // Another clip clears the marks and the line.
    OpenPaused(kSample);
    EXPECT_EQ(RedPixels(m_dialog->Slider()), 0);
    EXPECT_EQ(Status(), "");

    // Frames without check values: said once on the status line, no notice.
    const std::string unchecked =
        Clip("unchecked.exp", "--model QM2010 --frames 20 --gop 10 --no-audio --version 1 --check-block 0");
    const size_t notices = m_notices.Total();
    m_dialog->OpenCurrentPath(QString::fromStdString(unchecked));
    EXPECT_TRUE(WaitEvents([&] { return Status() == "Frames not checked: 20 (the clip carries no watermark values)."; }))
        << Status().toStdString();
    EXPECT_EQ(m_notices.Total(), notices);
    Shot("unchecked");
}

TEST_F(WindowFaults, FirstAndEndShowTheirPictureAndTime)
{
    OpenPaused(kSample);
    ASSERT_TRUE(WaitEvents([&] { return Thread().Index().Complete(); }));
    const int64_t last = Thread().VideoFrameCount() - 1;
    m_dialog->Core().ExactSeek(0);
    ASSERT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == 0; }));
    const QString firstTime = Time();
    const size_t firstPicture = PaneHash();
    m_dialog->Core().ExactSeek(int(last));
    ASSERT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == last; }));
    const QString lastTime = Time();
    const size_t lastPicture = PaneHash();
    ASSERT_NE(firstTime, lastTime);
    m_dialog->Core().ExactSeek(int(last / 2));
    ASSERT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == last / 2; }));

    // End and Home, paused: the picture, the time and the slider; then the
    // frame keys step from there.
    QTest::keyClick(m_dialog.get(), Qt::Key_End);
    EXPECT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == last; })) << Shown();
    EXPECT_EQ(Time(), lastTime);
    EXPECT_EQ(PaneHash(), lastPicture);
    EXPECT_EQ(m_dialog->Slider()->GetPos(), 100);
    EXPECT_EQ(Toggles(), "PA");
    Shot("end");
    QTest::keyClick(m_dialog.get(), Qt::Key_Comma);
    EXPECT_TRUE(WaitEvents([&] { return Shown() == last - 1; })) << Shown();

    QTest::keyClick(m_dialog.get(), Qt::Key_Home);
    EXPECT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == 0; })) << Shown();
    EXPECT_EQ(Time(), firstTime);
    EXPECT_EQ(PaneHash(), firstPicture);
    Shot("home");
    QTest::keyClick(m_dialog.get(), Qt::Key_Period);
    EXPECT_TRUE(WaitEvents([&] { return Shown() == 1; })) << Shown();

    // The First button while playing: paused on the first picture.
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);
    EXPECT_EQ(Toggles(), "PL");
    ASSERT_TRUE(WaitEvents([&] { return Shown() > 10; }));
    QTest::mouseClick(m_dialog->Button(IDC_FIRST), Qt::LeftButton);
    EXPECT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == 0; })) << Shown();
    EXPECT_EQ(Time(), firstTime);
    EXPECT_EQ(Toggles(), "PA");

    // The End button, then Space plays again from the first picture.
    QTest::mouseClick(m_dialog->Button(IDC_END), Qt::LeftButton);
    EXPECT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == last; })) << Shown();
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);
    EXPECT_EQ(Toggles(), "PL");
    EXPECT_TRUE(WaitEvents([&] { return Thread().Playing() && Shown() >= 0 && Shown() < last / 2; })) << Shown();
}

TEST_F(WindowFaults, RefusedOrEmptyFilesLeaveNothingOfTheClipBefore)
{
    const std::string broken = m_dir + "/broken.exp", notes = m_dir + "/notes.txt";
    std::ofstream(broken) << std::string(4096, 'x');
    std::ofstream(notes) << "not a clip";
    const std::string invalid = m_dialog->GetString("MESSAGE", "INVALIDE", "");
    // Refused by the reader, and by the window.
    int refusals = 0;
    for (const std::string& refused : {broken, notes}) {
        OpenPaused(kSample);
        ASSERT_TRUE(MenuEnabled(ID_EXPORT_CLIP));
        m_dialog->OpenCurrentPath(QString::fromStdString(refused));
        ASSERT_TRUE(WaitEvents([&] { return m_notices.Starting(invalid) == refusals + 1; })) << refused;
        ++refusals;
        RunEvents(100);
        for (int id : {IDC_FILE_NAME, IDC_TIME, IDC_CAMERA, IDC_MODE, IDC_STANDARD})
            EXPECT_TRUE(Label(id)->text().trimmed().isEmpty()) << refused << " " << id << " "
                                                               << Label(id)->text().toStdString();
        for (int id : {ID_EXPORT_CLIP, ID_VERIFY_REPORT, ID_GO_TO_TIME, ID_FILE_PRINT, ID_JPEG_SAVING})
            EXPECT_FALSE(MenuEnabled(id)) << refused << " " << id;
        EXPECT_EQ(m_dialog->Core().ClipPath(), "");
    }

    // A valid clip without a record: its name, and a notice that it is empty.
    OpenPaused(kSample);
    const std::string empty = Clip("empty.exp", "--model QM2070 --frames 5 --no-audio --truncate 64");
    m_dialog->OpenCurrentPath(QString::fromStdString(empty));
    EXPECT_TRUE(WaitEvents([&] { return Notices("holds no frames") == 1; }));
    EXPECT_TRUE(WaitEvents([&] { return Label(IDC_FILE_NAME)->text().contains("empty.exp"); }))
        << Label(IDC_FILE_NAME)->text().toStdString();
    EXPECT_TRUE(Time().trimmed().isEmpty());
    EXPECT_EQ(Toggles(), "--");
}

TEST_F(WindowFaults, ClosingTheWindowLeavesNoClipOpen)
{
    // Long enough that its hash and activity scan are still under way.
    const std::string clip = Clip("long.exp", "--model QM2070 --seconds 20");
    OpenPaused(clip);
    m_dialog->RequestShutdown(QDialog::Accepted);
    int open = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        open += std::filesystem::read_symlink(fd.path(), error) == clip;
    }
    EXPECT_EQ(open, 0);
}

TEST_F(WindowFaults, ClipsWithoutADecodableFrameSaySoOncePerClip)
{
    const std::string nothing = m_dialog->GetString("MESSAGE", "NODECODABLE", "");
    ASSERT_FALSE(nothing.empty());
    // Both forms, with sound: every frame is a delta of a group whose key
    // frame is not in the clip.
    const std::string clips[] = {Clip("deltas.exp", "--model QM2070 --gop 10 --lead-deltas 5 --frames 5"),
                                 Clip("deltas.avi", "--avi 2 --audio qa --gop 10 --lead-deltas 5 --frames 5")};
    int said = 0;
    for (const std::string& clip : clips) {
        m_dialog->OpenCurrentPath(QString::fromStdString(clip));
        ASSERT_TRUE(WaitEvents([&] { return m_notices.Starting(nothing) == said + 1; })) << clip;
        ++said;
        EXPECT_TRUE(WaitEvents([&] { return Toggles() == "--"; })) << clip << " " << Toggles();
        EXPECT_EQ(Thread().ShownVideoFrame(false), -1) << clip;
        // Played through again: said already.
        m_dialog->PlayCommand();
        EXPECT_TRUE(WaitEvents([&] { return Thread().Idle() && !Thread().Playing(); })) << clip;
        RunEvents(300);
        EXPECT_EQ(m_notices.Starting(nothing), said) << clip;
    }
    // A clip whose frames decode plays to its end without it.
    const std::string fine = Clip("fine.exp", "--model QM2070 --frames 5");
    m_dialog->OpenCurrentPath(QString::fromStdString(fine));
    ASSERT_TRUE(WaitEvents([&] { return Shown() == 4 && !Thread().Playing(); }));
    RunEvents(300);
    EXPECT_EQ(m_notices.Starting(nothing), said);
}

TEST_F(WindowFaults, DateOrderAtOnceAndGoToTimeOutsideTheClip)
{
    OpenPaused(kSample);
    m_dialog->Core().ExactSeek(0);
    ASSERT_TRUE(WaitEvents([&] { return Thread().Idle() && Shown() == 0; }));
    const QString dmy = Time();
    const QRegularExpressionMatch m =
        QRegularExpression("^ (\\d\\d)/(\\d\\d)/(\\d{4}) (\\d\\d:\\d\\d:\\d\\d)$").match(dmy);
    ASSERT_TRUE(m.hasMatch()) << dmy.toStdString();
    const QString mdy = QString(" %1/%2/%3 %4").arg(m.captured(2), m.captured(1), m.captured(3), m.captured(4));

    // The other order, chosen with the keyboard: the time on screen follows at once.
    auto* order = m_dialog->findChild<QComboBox*>(QString::number(IDC_DATE_ORDER));
    QTest::keyClick(order, Qt::Key_Down);
    ASSERT_EQ(order->currentIndex(), 1);
    EXPECT_EQ(Time(), mdy);
    Shot("date-order");

    // "Go to time" in that order: its own time stays on that frame.
    QString asked;
    QString answer = mdy.trimmed();
    m_dialog->SetTimeAsker([&](const QString& format) {
        asked = format;
        return answer;
    });
    // (A shortcut needs the active window; under Xvfb nothing else makes it so.)
    m_dialog->activateWindow();
    (void)QTest::qWaitForWindowActive(m_dialog.get());
    QTest::keyClick(m_dialog.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(asked, "mm/dd/yyyy hh:mm:ss");
    ASSERT_TRUE(WaitEvents([&] { return Thread().Idle(); }));
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(m_notices.Total(), 0u);

    // A day later is outside the clip: said, and the picture stays.
    const int next = m.captured(1).toInt() % 28 + 1;
    answer = QString("%1/%2/%3 %4").arg(m.captured(2)).arg(next, 2, 10, QChar('0')).arg(m.captured(3), m.captured(4));
    ShotNotice("outside-notice");
    m_dialog->GoToTimeCommand();
    EXPECT_TRUE(WaitEvents([&] { return Notices("outside the clip") == 1; })) << answer.toStdString();
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(Time(), mdy);
}

TEST_F(WindowFaults, GoToTimeNeedsAClipAndStopLeavesNoTime)
{
    // The slider spans the pane; its 0, 50 and 100 % stand over their labels.
    CPictureSlider* slider = m_dialog->Slider();
    const QWidget* pane = m_dialog->Pane();
    EXPECT_LE(std::abs(slider->geometry().right() - pane->geometry().right()), 3);
    for (const auto& [text, pos] : {std::pair{"0%", 0}, {"50%", 50}, {"100%", 100}}) {
        QLabel* label = nullptr;
        for (QLabel* l : m_dialog->findChildren<QLabel*>())
            if (l->text() == text)
                label = l;
        ASSERT_NE(label, nullptr) << text;
        const int advance = label->fontMetrics().horizontalAdvance(label->text());
        const int centre = (label->alignment() & Qt::AlignRight) ? label->geometry().right() + 1 - advance / 2
                                                                 : label->x() + advance / 2;
        EXPECT_LE(std::abs(centre - (slider->x() + slider->PosToPixel(pos))), 8) << text;
    }

    EXPECT_FALSE(MenuEnabled(ID_GO_TO_TIME));
    OpenPaused(kSample);
    EXPECT_TRUE(MenuEnabled(ID_GO_TO_TIME));
    ASSERT_FALSE(Time().trimmed().isEmpty());
    QTest::mouseClick(m_dialog->Button(IDC_STOP), Qt::LeftButton);
    RunEvents(100);
    EXPECT_TRUE(Time().trimmed().isEmpty()) << Time().toStdString();
    EXPECT_EQ(Toggles(), "--");
}
