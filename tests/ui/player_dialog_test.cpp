// The main window on the offscreen platform with the real engine, decoders
// and the bundled sample clip: ids and texts, the transport table, the
// slider protocol, menu enabling, refused and unreadable files, opening
// while playing, drag and drop, and shutting down while playing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/ui/picture_button.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
const std::string kSample = kBuild + "/sample/sample.exp";

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dialog = std::make_unique<CPlayerDialog>(kBuild);
        ShowStarted(*m_dialog);
    }
    void TearDown() override
    {
        m_dialog->RequestShutdown(QDialog::Accepted);
        m_dialog.reset();
    }
    bool Latched(int id) { return m_dialog->Button(id)->GetChecked(); }
    // Play and Pause as "PL", "PA" or "--".
    std::string Toggles()
    {
        return Latched(IDC_PLAY) ? (Latched(IDC_PAUSE) ? "??" : "PL") : (Latched(IDC_PAUSE) ? "PA" : "--");
    }
    bool OpenAndPlay(const std::string& path)
    {
        m_dialog->OpenCurrentPath(QString::fromStdString(path));
        return WaitEvents([&] { return m_dialog->Slider()->GetPos() >= 5 && Toggles() == "PL"; });
    }
    std::string InfoText(int id) { return m_dialog->findChild<QLabel*>(QString::number(id))->text().toStdString(); }

    CNoticeAnswerer m_notices;
    std::unique_ptr<CPlayerDialog> m_dialog;
};

}  // namespace

TEST_F(Window, ControlsMenusTextsAndKeys)
{
    for (int id : {IDC_VIDEO, IDC_SLIDER, IDC_PLAY, IDC_PAUSE, IDC_STOP, IDC_FIRST, IDC_END, IDC_WATERMARK,
                   IDC_DATE_ORDER, IDC_FILE_NAME, IDC_TIME, IDC_CAMERA, IDC_MODE, IDC_STANDARD})
        EXPECT_NE(m_dialog->findChild<QWidget*>(QString::number(id)), nullptr) << id;
    for (int id : {int(ID_FILE_OPEN), int(ID_FILE_PRINT), int(ID_JPEG_SAVING), int(ID_EXIT), int(ID_ABOUT), 32780, 32796})
        ASSERT_NE(m_dialog->Action(id), nullptr) << id;
    EXPECT_EQ(m_dialog->Action(32792), nullptr);
    EXPECT_EQ(m_dialog->Pane()->size(), QSize(765, 530));
    EXPECT_EQ(m_dialog->Slider()->size(), QSize(765, 17));  // the pane's width
    EXPECT_EQ(m_dialog->Slider()->PosToPixel(0), 11);
    EXPECT_EQ(m_dialog->Slider()->PosToPixel(100), 747);
    EXPECT_TRUE(m_dialog->Button(IDC_PLAY)->ImagesLoaded());
    EXPECT_EQ(m_dialog->windowTitle(), "QM Series Quorvex");
    EXPECT_EQ(m_dialog->Button(IDC_PLAY)->toolTip(), "Play");
    EXPECT_EQ(m_dialog->Action(ID_EXIT)->text(), "E&xit");
    EXPECT_TRUE(m_dialog->Action(32780)->isChecked());
    EXPECT_EQ(Toggles(), "--");

    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(m_dialog.get(), Qt::Key(key));
    RunEvents(50);
    EXPECT_TRUE(m_dialog->isVisible());

    // Before a clip the transport only unlatches.
    m_dialog->PlayCommand();
    EXPECT_EQ(Toggles(), "--");

    m_dialog->SwitchLanguage(32789);
    EXPECT_EQ(m_dialog->Button(IDC_PLAY)->toolTip().isEmpty(), false);
    EXPECT_TRUE(m_dialog->Action(32789)->isChecked());
    EXPECT_NE(m_dialog->LanguagePath().find("german.ini"), std::string::npos);
}

TEST_F(Window, TransportTableAndMenuEnabling)
{
    EXPECT_FALSE(m_dialog->StillCommandsAllowed());
    ASSERT_TRUE(OpenAndPlay(kSample));
    EXPECT_NE(InfoText(IDC_FILE_NAME).find("sample.exp"), std::string::npos);
    EXPECT_EQ(InfoText(IDC_STANDARD), " PAL");
    EXPECT_FALSE(m_dialog->StillCommandsAllowed());

    const struct {
        const char* name;
        void (CPlayerDialog::*command)();
        const char* toggles;
        int slider;  // -1: not checked
        bool still;
    } steps[] = {
        {"pause", &CPlayerDialog::PauseCommand, "PA", -1, true},
        {"play", &CPlayerDialog::PlayCommand, "PL", -1, false},
        // (End while a step runs may see that step move the slider after it.)
        {"pause again", &CPlayerDialog::PauseCommand, "PA", -1, true},
        {"end", &CPlayerDialog::EndCommand, "PA", 100, true},
        {"play at 100", &CPlayerDialog::PlayCommand, "PL", -1, false},  // from the first frame again
        {"pause after", &CPlayerDialog::PauseCommand, "PA", -1, true},
        {"first", &CPlayerDialog::FirstCommand, "PA", 0, true},
        {"play", &CPlayerDialog::PlayCommand, "PL", -1, false},
        {"stop", &CPlayerDialog::StopCommand, "--", 0, false},
        {"play after stop", &CPlayerDialog::PlayCommand, "PL", -1, false},
    };
    for (const auto& s : steps) {
        (m_dialog.get()->*s.command)();
        RunEvents(150);
        EXPECT_EQ(Toggles(), s.toggles) << s.name;
        if (s.slider >= 0) {
            EXPECT_EQ(m_dialog->Slider()->GetPos(), s.slider) << s.name;
        }
        EXPECT_EQ(m_dialog->StillCommandsAllowed(), s.still) << s.name;
        // The File menu sets its items as it opens.
        for (QObject* o : m_dialog->Action(ID_FILE_PRINT)->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o))
                emit menu->aboutToShow();
        EXPECT_EQ(m_dialog->Action(ID_FILE_PRINT)->isEnabled(), s.still) << s.name;
        EXPECT_EQ(m_dialog->Action(ID_JPEG_SAVING)->isEnabled(), s.still) << s.name;
    }
    EXPECT_TRUE(WaitEvents([&] { return m_dialog->Slider()->GetPos() > 0; }));

    // Space toggles play and pause; Home and End go to the ends.
    m_dialog->setFocus();
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);
    EXPECT_EQ(Toggles(), "PA");
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);
    EXPECT_EQ(Toggles(), "PL");
    QTest::keyClick(m_dialog.get(), Qt::Key_End);
    EXPECT_EQ(m_dialog->Slider()->GetPos(), 100);
    QTest::keyClick(m_dialog.get(), Qt::Key_Home);
    EXPECT_EQ(m_dialog->Slider()->GetPos(), 0);
    EXPECT_EQ(m_notices.Total(), 0u);
}

TEST_F(Window, SliderProtocol)
{
    ASSERT_TRUE(OpenAndPlay(kSample));
    m_dialog->PauseCommand();
    RunEvents(100);
    CPictureSlider* slider = m_dialog->Slider();
    QSignalSpy changing(slider, &CPictureSlider::PositionChanging);
    QSignalSpy released(slider, &CPictureSlider::PositionReleased);

    // On the thumb: no jump, no change notice, one release at the position.
    const int pos = slider->GetPos();
    const QPoint thumb(slider->PosToPixel(pos) + 3, 5);
    QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, thumb);
    EXPECT_EQ(changing.count(), 0);
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(0).toInt(), IDC_SLIDER);
    EXPECT_EQ(released.at(0).at(1).toInt(), pos);
    EXPECT_TRUE(WaitEvents([&] { return Toggles() == "PL"; }));  // the release seeks and plays

    // Left of the thumb's range: the thumb jumps to 0 and playback pauses
    // while the button is down.
    changing.clear();
    released.clear();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_EQ(slider->GetPos(), 0);
    ASSERT_EQ(changing.count(), 1);
    EXPECT_EQ(changing.at(0).at(1).toInt(), 0);
    EXPECT_EQ(Toggles(), "PA");
    // Dragged to the right end and released at 100: no seek, still paused.
    QTest::mouseMove(slider, QPoint(slider->width() - 5, 5));
    EXPECT_EQ(slider->GetPos(), 100);
    EXPECT_EQ(Toggles(), "PA");
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 5, 5));
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(1).toInt(), 100);
    RunEvents(200);
    EXPECT_EQ(Toggles(), "PA");
    EXPECT_FALSE(m_dialog->Core().Thread().Playing());

    // Released in the middle: seek there and play on from it.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->PosToPixel(50), 5));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->PosToPixel(50), 5));
    EXPECT_EQ(Toggles(), "PL");
    EXPECT_TRUE(WaitEvents([&] { return slider->GetPos() >= 50 && slider->GetPos() < 100; }));
}

TEST_F(Window, RefusedAndUnreadableFiles)
{
    const std::string dir = kBuild + "/tests/ui/files";
    std::filesystem::create_directories(dir);
    const std::string text = dir + "/notes.txt", broken = dir + "/broken.Exp";
    std::ofstream(text) << "not a clip";
    std::ofstream(broken) << std::string(4096, 'x');
    const std::string invalid = m_dialog->GetString("MESSAGE", "INVALIDE", "");
    ASSERT_FALSE(invalid.empty());

    ASSERT_TRUE(OpenAndPlay(kSample));
    m_dialog->OpenCurrentPath(QString::fromStdString(text));  // refused by the window
    EXPECT_TRUE(WaitEvents([&] { return m_notices.Starting(invalid) == 1; }));
    EXPECT_EQ(Toggles(), "--");
    EXPECT_EQ(InfoText(IDC_FILE_NAME).find("sample"), std::string::npos);
    EXPECT_EQ(m_dialog->Core().m_nTotalFrames.load(), 0);

    m_dialog->OpenCurrentPath(QString::fromStdString(broken));  // refused by the reader
    EXPECT_TRUE(WaitEvents([&] { return m_notices.Starting(invalid) == 2; }));
    RunEvents(100);
    EXPECT_EQ(Toggles(), "--");
    EXPECT_FALSE(m_dialog->Core().Thread().Playing());

    // A missing file says so, not that it is no clip.
    const std::string missing = m_dialog->GetString("MESSAGE", "NOFILE", "");
    m_dialog->OpenCurrentPath(QString::fromStdString(dir + "/missing.exp"));
    EXPECT_TRUE(WaitEvents([&] { return m_notices.Starting(missing + "\n" + dir + "/missing.exp") == 1; }));
    EXPECT_EQ(m_notices.Starting(invalid), 2);

    // The window still plays a good clip afterwards.
    EXPECT_TRUE(OpenAndPlay(kSample));

    // The reader's notice comes while it holds the file lock, and the
    // window's next open waits for that lock at once: the wait serves the
    // notice, and the good clip then plays. (The thread reads the path when
    // it takes the message, so the second open may overtake the first.)
    m_dialog->OpenCurrentPath(QString::fromStdString(broken));
    EXPECT_TRUE(OpenAndPlay(kSample));
    EXPECT_LE(m_notices.Starting(invalid), 3);
}

TEST_F(Window, OpenWhilePlayingAndDragAndDrop)
{
    ASSERT_TRUE(OpenAndPlay(kSample));
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->Slider()->GetPos() >= 10; }));
    EXPECT_TRUE(OpenAndPlay(kSample));  // from the start again
    EXPECT_LT(m_dialog->Slider()->GetPos(), 30);

    m_dialog->StopCommand();
    RunEvents(100);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(kSample))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(m_dialog.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(m_dialog.get(), &drop);
    EXPECT_TRUE(WaitEvents([&] { return m_dialog->Slider()->GetPos() >= 5 && Toggles() == "PL"; }));
}

TEST_F(Window, ShutdownWhilePlaying)
{
    ASSERT_TRUE(OpenAndPlay(kSample));
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);
    m_dialog->close();  // the close box
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->Core().Thread().Playing());
    m_dialog->PlayCommand();  // after shutdown commands do nothing
    EXPECT_FALSE(m_dialog->Core().Thread().Playing());
}
