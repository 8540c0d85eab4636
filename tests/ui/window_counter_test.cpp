// The frame counter under the status line, the seek keys by time, the
// wheel's frame steps, the keypad's speed keys, the sound's volume and mute,
// and the snapshot's comment and name, through real key and wheel events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/audio/audio_player_sink.h"
#include "app/export/file_digest.h"
#include "app/still/jpeg_export_dialog.h"
#include "app/still/snapshot_comment.h"
#include "app/ui/clip_digest.h"
#include "app/ui/language_table.h"
#include "app/ui/picture_slider.h"
#include "app/ui/static_view.h"
#include "tests/ui/window_fixture.h"

namespace {

// 8 s at 10 frames a second: frame n is n/10 s after the first.
constexpr const char* kClipOptions = "--model QM2070 --size 352x288 --seconds 8 --fps 10 --gop 10 --no-audio --camera 3";

// Fixture for the counter, seek, wheel, speed, volume and snapshot checks; each check that needs a
// clip calls OpenAtFirst before it touches the counter or the keys.
class WindowCounter : public CWindowFixture {
protected:
    WindowCounter() : CWindowFixture("counter") {}

    // The clip, opened and paused on frame 0 with its index built.
    void OpenAtFirst()
    {
        // kClipOptions asks for 8 seconds at 10 frames a second, so the index must reach 80
        // frames, numbered 0 to 79.
        m_clip = Clip("ten.exp", kClipOptions);
        OpenPaused(m_clip);
        ASSERT_TRUE(WaitEvents([&] { return Thread().Index().Complete() && Thread().VideoFrameCount() == 80; }));
        // Home, then a wait for frame 0 while idle, so every check starts from the first frame
        // with no seek still running.
        QTest::keyClick(m_dialog.get(), Qt::Key_Home);
        ASSERT_TRUE(WaitEvents([&] { return Shown() == 0 && Thread().Idle(); }));
    }
    QString CounterText()
    {
        // Each read goes through ShowCounter first. The first check reads it before any clip is
        // open and expects empty text.
        m_dialog->ShowCounter();
        return m_dialog->Counter()->text();
    }
    // Waits for frame n on screen, paused.
    bool PausedAt(int64_t n)
    {
        // All three conditions must hold at once. A seek still on its way, or playback passing
        // through frame n, does not count as being paused there.
        return WaitEvents([&] { return Shown() == n && Thread().Idle() && !Thread().Playing(); });
    }
    void Wheel(QWidget* over, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event is aimed at the widget's centre and carries only a vertical angle delta with
        // no pixel delta. 120 is one notch in Qt's units, so 240 is two notches and 60 is half of
        // one.
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the event synchronously, so the widget has handled it before Wheel
        // returns.
        QApplication::sendEvent(over, &event);
    }
    std::string m_clip;
};

std::string ReadAll(const std::string& path)
{
    // If the file cannot be opened, the iterators start at end and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(WindowCounter, CounterShowsFrameTimeAndDurationPausedAndPlaying)
{
    // The counter is empty before any clip is open.
    EXPECT_TRUE(CounterText().isEmpty());
    OpenAtFirst();
    const QString first = CounterText();
    EXPECT_TRUE(first.startsWith("Frame 0    ")) << first.toStdString();
    // The duration is the last frame's time: frame 79 at 10 frames a second is 7.9 s.
    EXPECT_TRUE(first.contains("0:00:00.000 / 0:00:07.900")) << first.toStdString();
    EXPECT_TRUE(first.endsWith("Speed 1x")) << first.toStdString();
    // Go to time takes a frame number; the counter names it with its time.
    m_dialog->SetTimeAsker([](const QString&) { return QStringLiteral("13"); });
    m_dialog->GoToTimeCommand();
    ASSERT_TRUE(PausedAt(13));
    const QString paused = CounterText();
    EXPECT_TRUE(paused.startsWith("Frame 13    ")) << paused.toStdString();
    // Frame 13 is 1.3 s after the first. The wall-clock time has hours, minutes and seconds of any
    // value, but its milliseconds must also end in .300.
    EXPECT_TRUE(paused.contains(QRegularExpression(R"(\d\d:\d\d:\d\d\.300    0:00:01\.300 / 0:00:07\.900)")))
        << paused.toStdString();
    // Playing: the counter follows the frames on screen.
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);
    // The wait for frame 16 or later ensures playback has moved off frame 13 before the counter is
    // read.
    ASSERT_TRUE(WaitEvents([&] { return Thread().Playing() && Shown() >= 16; }));
    const QString playing = CounterText();
    EXPECT_TRUE(playing.contains(QRegularExpression(R"(^Frame (\d+)    )"))) << playing.toStdString();
    EXPECT_FALSE(playing.startsWith("Frame 13 ")) << playing.toStdString();
    EXPECT_TRUE(playing.contains(" / 0:00:07.900")) << playing.toStdString();
}

TEST_F(WindowCounter, AviClipsCountByTheStreamsRate)
{
    // 30 frames at 10 frames a second give a duration of 2.9 s. Right moves one second, so it
    // lands on frame 10. Here the wall-clock time has no milliseconds.
    const std::string avi = Clip("ten.avi", "--avi 3 --ext1 --size 352x288 --frames 30 --fps 10 --gop 10 --no-audio");
    OpenPaused(avi);
    QTest::keyClick(m_dialog.get(), Qt::Key_Home);
    ASSERT_TRUE(PausedAt(0));
    QTest::keyClick(m_dialog.get(), Qt::Key_Right);
    ASSERT_TRUE(PausedAt(10));
    const QString text = CounterText();
    EXPECT_TRUE(text.startsWith("Frame 10    ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(R"(    \d\d:\d\d:\d\d    0:00:01\.000 / 0:00:02\.900    )")))
        << text.toStdString();
}

TEST_F(WindowCounter, ArrowsSeekByTimeAndKeepTheTransport)
{
    OpenAtFirst();
    // Steps run in order, each from where the last one landed. Right is +10 frames, Shift+Right
    // goes to 79, and Left from 79 goes to 69. Shift+Left goes to 0, Left at 0 stays at 0, and
    // Ctrl+Right is a single frame.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int64_t frame;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 10},    {Qt::Key_Right, Qt::ShiftModifier, 79},
        {Qt::Key_Left, Qt::NoModifier, 69},     {Qt::Key_Left, Qt::ShiftModifier, 0},
        {Qt::Key_Left, Qt::NoModifier, 0},      {Qt::Key_Right, Qt::ControlModifier, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "to frame " << s.frame);
        // From the slider too: it passes the keys on.
        QTest::keyClick(s.frame == 69 ? static_cast<QWidget*>(m_dialog->Slider()) : m_dialog.get(), s.key,
                        s.modifiers);
        ASSERT_TRUE(PausedAt(s.frame)) << Shown();
        // A seek while paused must leave the transport paused.
        EXPECT_EQ(m_dialog->Core().Transport(), TransportState::Paused);
    }
    // Playing plays on from a second further.
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);
    ASSERT_TRUE(WaitEvents([&] { return Thread().Playing(); }));
    const int64_t before = Shown();
    QTest::keyClick(m_dialog.get(), Qt::Key_Right);
    // While playing, Right must jump at least 10 frames ahead of where it was. The next wait
    // checks that playback goes on from there.
    ASSERT_TRUE(WaitEvents([&] { return Shown() >= before + 10; }));
    const int64_t landed = Shown();
    EXPECT_TRUE(WaitEvents([&] { return Shown() > landed; })) << landed;
    EXPECT_EQ(m_dialog->Core().Transport(), TransportState::Playing);
}

TEST_F(WindowCounter, WheelStepsFramesAndKeypadChangesSpeed)
{
    OpenAtFirst();
    // Each notch is one frame, on the pane or on the slider; a negative delta steps back.
    Wheel(m_dialog->Pane(), 120);
    ASSERT_TRUE(PausedAt(1));
    Wheel(m_dialog->Slider(), 240);  // two notches
    ASSERT_TRUE(PausedAt(3));
    Wheel(m_dialog->Slider(), -120);
    ASSERT_TRUE(PausedAt(2));
    // Half notches add up; Ctrl+wheel is the zoom's, not a step.
    Wheel(m_dialog->Pane(), 60);
    RunEvents(100);
    EXPECT_EQ(Shown(), 2);
    Wheel(m_dialog->Pane(), 60);
    ASSERT_TRUE(PausedAt(3));
    // The Ctrl+wheel notch must leave the frame unchanged.
    Wheel(m_dialog->Pane(), 120, Qt::ControlModifier);
    RunEvents(150);
    EXPECT_EQ(Shown(), 3);

    // The keypad's + and -; the main keyboard's belong to the zoom.
    QTest::keyClick(m_dialog.get(), Qt::Key_Plus, Qt::KeypadModifier);
    // SpeedQuarters counts quarters of normal speed: 8 is shown as 2x, and 1 as 1/4x.
    EXPECT_EQ(m_dialog->SpeedQuarters(), 8);
    // The main keyboard's + and - leave the speed at 8.
    QTest::keyClick(m_dialog.get(), Qt::Key_Plus);
    QTest::keyClick(m_dialog.get(), Qt::Key_Minus);
    EXPECT_EQ(m_dialog->SpeedQuarters(), 8);
    EXPECT_TRUE(m_dialog->windowTitle().endsWith(" [2x]")) << m_dialog->windowTitle().toStdString();
    EXPECT_TRUE(CounterText().endsWith("Speed 2x")) << CounterText().toStdString();
    // Four keypad minus presses from 8 end at 1.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_dialog->Slider(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(m_dialog->SpeedQuarters(), 1);
    EXPECT_TRUE(CounterText().endsWith("Speed 1/4x")) << CounterText().toStdString();
}

TEST_F(WindowCounter, CounterFitsInEveryLanguage)
{
    OpenAtFirst();
    // Keypad plus sets 2x before the languages are cycled.
    QTest::keyClick(m_dialog.get(), Qt::Key_Plus, Qt::KeypadModifier);
    QLabel* counter = m_dialog->Counter();
    for (const LANGUAGE_ENTRY& l : kLanguages) {
        SCOPED_TRACE(l.file);
        m_dialog->SwitchLanguage(l.id);
        const QString text = CounterText();
        EXPECT_TRUE(text.startsWith(QString::fromStdString(m_dialog->GetString("MAIN", "FRAME", "")).arg(0)));
        // Room left for a six-digit frame number and hours of clip.
        EXPECT_LE(counter->fontMetrics().horizontalAdvance(text + "0000000000"), counter->contentsRect().width())
            << text.toStdString();
        EXPECT_FALSE(m_dialog->MuteButton()->toolTip().isEmpty());
    }
}

TEST_F(WindowCounter, VolumeAndMuteReachTheSinkAndAreRemembered)
{
    // A window with the real audio sink, whose device volume we can read.
    m_dialog->RequestShutdown(QDialog::Accepted);
    // The dialog takes ownership of the sink, so audio is kept as a raw pointer to read the device
    // volume. It stays valid only while that dialog lives.
    auto sink = std::make_unique<CAudioPlayerSink>();
    CAudioPlayerSink* audio = sink.get();
    m_dialog = std::make_unique<CPlayerDialog>(Build(), std::move(sink));
    ShowStarted(*m_dialog);
    EXPECT_EQ(m_dialog->Volume(), 100);
    EXPECT_EQ(audio->Player().Volume(), 100);

    QTest::keyClick(m_dialog.get(), Qt::Key_M);
    EXPECT_TRUE(m_dialog->Muted());
    EXPECT_TRUE(m_dialog->MuteButton()->isChecked());
    EXPECT_EQ(audio->Player().Volume(), 0);
    QTest::keyClick(m_dialog->Slider(), Qt::Key_M);
    EXPECT_FALSE(m_dialog->Muted());
    EXPECT_EQ(audio->Player().Volume(), 100);
    // Ctrl+M is no mute key.
    QTest::keyClick(m_dialog.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(m_dialog->Muted());

    // Muting sets the device to 0 but keeps the slider's value. After the restart the volume reads
    // 40 while still muted, and unmuting brings back 40.
    m_dialog->VolumeSlider()->setValue(40);
    EXPECT_EQ(audio->Player().Volume(), 40);
    EXPECT_TRUE(m_dialog->VolumeSlider()->toolTip().contains("40")) << m_dialog->VolumeSlider()->toolTip().toStdString();
    QTest::mouseClick(m_dialog->MuteButton(), Qt::LeftButton);
    EXPECT_TRUE(m_dialog->Muted());
    EXPECT_EQ(audio->Player().Volume(), 0);

    // The next start takes both.
    m_dialog->RequestShutdown(QDialog::Accepted);
    sink = std::make_unique<CAudioPlayerSink>();
    audio = sink.get();
    m_dialog = std::make_unique<CPlayerDialog>(Build(), std::move(sink));
    ShowStarted(*m_dialog);
    EXPECT_EQ(m_dialog->Volume(), 40);
    EXPECT_EQ(m_dialog->VolumeSlider()->value(), 40);
    EXPECT_TRUE(m_dialog->Muted());
    EXPECT_EQ(audio->Player().Volume(), 0);
    QTest::keyClick(m_dialog.get(), Qt::Key_M);
    EXPECT_EQ(audio->Player().Volume(), 40);
}

TEST_F(WindowCounter, SnapshotsNameTheirSourceAndTakeDistinctNames)
{
    OpenAtFirst();
    m_dialog->SetTimeAsker([](const QString&) { return QStringLiteral("13"); });
    m_dialog->GoToTimeCommand();
    ASSERT_TRUE(PausedAt(13));
    // The snapshot dialog saves into the test's folder at once.
    int saved = 0;
    // The timer polls every 20 ms for the modal snapshot dialog, points it at the check's folder
    // and exports at once. It keeps firing for the rest of the check, so the saved counter gates
    // each wait.
    QTimer save;
    QObject::connect(&save, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<CJpegExport*>(QApplication::activeModalWidget())) {
            d->SetFolder(m_dir);
            d->OnExport();
            ++saved;
        }
    });
    save.start(20);
    // The notice total is taken before the first snapshot. It must not grow, which shows the
    // second save asked nothing even though frames 13 and 14 fall in the same second.
    const size_t notices = m_notices.Total();
    m_dialog->JpegSavingCommand();
    ASSERT_TRUE(WaitEvents([&] { return saved == 1; }));
    // The next frame, of the same second.
    QTest::keyClick(m_dialog.get(), Qt::Key_Period);
    ASSERT_TRUE(PausedAt(14));
    m_dialog->JpegSavingCommand();
    ASSERT_TRUE(WaitEvents([&] { return saved == 2; }));
    EXPECT_EQ(m_notices.Total(), notices);  // no question asked

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
        if (e.path().extension() == ".jpg")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    // After sorting, the first name is the base. The second snapshot takes the base plus the frame
    // number, _14, to stay distinct.
    const std::string base = names[0].substr(0, names[0].size() - 4);
    EXPECT_EQ(names[1], base + "_14.jpg");

    FILE_DIGESTS digests;
    std::string error;
    // The clip's SHA-256 is computed separately with DigestFile. Each JPEG comment must hold it,
    // the frame, the recorded time with its date order, and the camera label shown in the window.
    ASSERT_TRUE(DigestFile(m_clip, &digests, &error)) << error;
    for (const auto& [name, frame] : {std::pair{names[0], 13}, std::pair{names[1], 14}}) {
        SCOPED_TRACE(name);
        std::string comment;
        ASSERT_TRUE(ReadJpegComment(ReadAll(m_dir + "/" + name), &comment));
        EXPECT_NE(comment.find("clip SHA-256: " + digests.sha256 + "\n"), std::string::npos) << comment;
        EXPECT_NE(comment.find("frame: " + std::to_string(frame) + "\n"), std::string::npos) << comment;
        EXPECT_NE(comment.find("recorded: " + Label(IDC_TIME)->text().trimmed().toStdString() + " (dd/mm/yyyy, local time)"),
                  std::string::npos)
            << comment;
        EXPECT_NE(comment.find("camera: " + Label(IDC_CAMERA)->text().trimmed().toStdString()), std::string::npos)
            << comment;
    }
    // Hashed once for the open.
    EXPECT_EQ(m_dialog->Digest().Computed(), 1);
}
