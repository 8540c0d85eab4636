// The view of the frame in the window: the window grows with the pane and
// the controls below it, the proportions are remembered, the zoom keys and
// Ctrl+wheel (not the keypad's keys), full screen and Escape, and display
// adjustments that change only the pane (held frame, check, as-recorded
// stills unchanged; as-shown stills state the view in words).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "app/render/render_path.h"
#include "app/ui/adjust_panel.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_settings.h"
#include "app/ui/static_view.h"
#include "app/ui/status_line.h"
#include "app/ui/view_control.h"
#include "tests/ui/window_fixture.h"

namespace {

// Tests how the window shows a frame: the pane takes all of the window's growth, the view mode is
// kept across runs, keys and Ctrl+wheel set the zoom, F11 and Escape switch full screen, and
// display adjustments change only the pane. Zoom reads the zoom held in the view's settings state,
// so it sees changes from keys, the wheel and ZoomAt alike. Held copies the render's held picture,
// which is the frame as recorded. Key sends a key to the dialog and then runs events, so the
// dialog has acted before the caller asserts.
class WindowView : public CWindowFixture {
protected:
    WindowView() : CWindowFixture("view") {}
    double Zoom() { return m_dialog->View()->Settings().state.zoom; }
    std::vector<uint8_t> Held()
    {
        std::vector<uint8_t> held;
        int w = 0, h = 0;
        HeldFormat f;
        // EXPECT rather than ASSERT: a failed copy is recorded, but the vector, possibly empty, is
        // still returned.
        EXPECT_TRUE(m_dialog->Core().Render().CopyHeldPicture(held, &w, &h, &f));
        return held;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(m_dialog.get(), Qt::Key(key), mods);
        RunEvents(50);
    }
};

}  // namespace

TEST_F(WindowView, ThePaneTakesTheGrowthAndTheControlsStayBelowIt)
{
    // The dialog opens at its minimum size, so least is both its current and its smallest size, as
    // the next checks confirm.
    const QSize least = m_dialog->size();
    EXPECT_EQ(m_dialog->Pane()->size(), QSize(765, 530));
    EXPECT_EQ(m_dialog->minimumSize(), least);
    const QPoint slider = m_dialog->Slider()->pos();
    m_dialog->resize(least + QSize(400, 250));
    // Layout follows the resize through events; the pane must reach 765 + 400 = 1165 wide.
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->Pane()->width() == 1165; }));
    EXPECT_EQ(m_dialog->Pane()->size(), QSize(1165, 780));
    // The slider moves down by the whole 250 of height growth but stays 765 wide, so only the pane
    // grows.
    EXPECT_EQ(m_dialog->Slider()->pos(), slider + QPoint(0, 250));
    EXPECT_EQ(m_dialog->Slider()->width(), 765);
    const double ratio = std::max(1.0, m_dialog->Pane()->devicePixelRatioF());
    // The core's pane counts device pixels: 1165 times the pixel ratio, which is taken as at least
    // 1.
    EXPECT_EQ(m_dialog->Core().Pane().Width(), int(1165 * ratio));
    // Asking for less than the minimum size leaves the pane at its least size of 765 x 530.
    m_dialog->resize(least - QSize(100, 100));
    RunEvents(50);
    EXPECT_EQ(m_dialog->Pane()->size(), QSize(765, 530));
}

TEST_F(WindowView, ProportionsAreRememberedAndZoomKeysAreTheMainKeyboards)
{
    EXPECT_EQ(m_dialog->View()->Mode(), AspectMode::True);  // the default
    m_dialog->findChild<QAction*>("square")->trigger();
    // Choosing square proportions is stored at once, as view mode 2 in the player settings.
    EXPECT_EQ(CPlayerSettings().ViewMode(), 2);
    OpenPaused(Sample());
    EXPECT_EQ(m_dialog->ZoomLabel()->text(), "0.9x, smooth");  // 573 rows in 528
    Key(Qt::Key_Plus, Qt::KeypadModifier);  // the speed's, not the zoom's
    EXPECT_DOUBLE_EQ(Zoom(), 1.0);
    Key(Qt::Key_Plus, Qt::ShiftModifier);
    // Two zoom-in steps take 1.0 to 2.0, so each step multiplies by the square root of 2; Minus
    // divides once, back to that root.
    Key(Qt::Key_Equal);
    EXPECT_NEAR(Zoom(), 2.0, 1e-9);
    Key(Qt::Key_Minus);
    EXPECT_NEAR(Zoom(), std::sqrt(2.0), 1e-9);
    // Ctrl+wheel about the pointer; the plain wheel is not the zoom's.
    const QPointF at(200, 150);
    QWheelEvent plain(at, m_dialog->Pane()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_dialog->Pane(), &plain);
    EXPECT_NEAR(Zoom(), std::sqrt(2.0), 1e-9);
    // A delta of 480 is four notches of 120 and doubles the zoom, as much as two key steps.
    QWheelEvent ctrl(at, m_dialog->Pane()->mapToGlobal(at), {}, {0, 480}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_dialog->Pane(), &ctrl);
    EXPECT_NEAR(Zoom(), 2.0 * std::sqrt(2.0), 1e-9);
    // Zoom and pan hold while stepping.
    m_dialog->StepFrameCommand(1);
    ASSERT_TRUE(WaitEvents([&] { return Thread().Idle(); }));
    EXPECT_NEAR(Zoom(), 2.0 * std::sqrt(2.0), 1e-9);
    Key(Qt::Key_0);
    EXPECT_DOUBLE_EQ(Zoom(), 1.0);
    // 1:1 then blocks above 4x.
    m_dialog->findChild<QAction*>("oneToOne")->trigger();
    EXPECT_EQ(m_dialog->ZoomLabel()->text(), "1.0x, smooth");
    // Five steps from 1:1 reach about 5.66x (the root of 2 to the fifth), past 4x, where the label
    // says blocks.
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_TRUE(m_dialog->ZoomLabel()->text().endsWith("blocks")) << m_dialog->ZoomLabel()->text().toStdString();

    m_dialog.reset();
    // A new dialog reads the stored settings, which shows that square mode was kept.
    m_dialog = std::make_unique<CPlayerDialog>(Build());
    ShowStarted(*m_dialog);
    EXPECT_EQ(m_dialog->View()->Mode(), AspectMode::Square);
    EXPECT_TRUE(m_dialog->findChild<QAction*>("square")->isChecked());
}

TEST_F(WindowView, EscapeLeavesFullScreenElseClearsTheMarks)
{
    OpenPaused(Sample());
    // A mark is set before full screen so the test can show that the first Escape keeps it.
    m_dialog->MarkInCommand();
    ASSERT_GE(m_dialog->MarkIn(), 0);
    Key(Qt::Key_F11);
    EXPECT_TRUE(m_dialog->FullScreenView());
    EXPECT_FALSE(m_dialog->Slider()->isVisible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->FullScreenView());
    EXPECT_TRUE(m_dialog->Slider()->isVisible());
    EXPECT_GE(m_dialog->MarkIn(), 0);  // kept
    // Out of full screen, Escape clears the marks instead.
    Key(Qt::Key_Escape);
    EXPECT_EQ(m_dialog->MarkIn(), -1);
    QTest::mouseDClick(m_dialog->Pane(), Qt::LeftButton);
    RunEvents(50);
    EXPECT_TRUE(m_dialog->FullScreenView());
}

TEST_F(WindowView, AdjustmentsChangeThePaneOnlyAndAsShownStillsSaySo)
{
    QTest::mouseClick(m_dialog->findChild<QCheckBox*>(QString::number(IDC_WATERMARK)), Qt::LeftButton);
    OpenPaused(Sample());
    const std::vector<uint8_t> recorded = Held();
    const QImage plain = m_dialog->Pane()->PaneSnapshot();
    STILL_INPUT before;
    std::vector<uint8_t> beforeBytes;
    // The still input before any adjustment is the baseline for the as-recorded choice below.
    ASSERT_TRUE(m_dialog->StillInputAsChosen(&before, &beforeBytes));  // nothing to choose yet

    m_dialog->findChild<QAction*>("adjust")->trigger();
    CAdjustPanel* panel = m_dialog->AdjustPanel();
    ASSERT_NE(panel, nullptr);
    panel->Slider(0)->setValue(40);
    // Brightness +40 and de-interlace index 2 appear later in the words as "Brightness: +40" and
    // "One field, lines doubled".
    panel->Deinterlace()->setCurrentIndex(2);
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->Pane()->PaneSnapshot() != plain; }));
    // The held frame stays as recorded while the pane changes.
    EXPECT_EQ(Held(), recorded);
    // The check still passes every frame shown while adjusted.
    for (int i = 0; i < 3; ++i) {
        m_dialog->StepFrameCommand(1);
        ASSERT_TRUE(WaitEvents([&] { return Thread().Idle(); }));
    }
    // An empty status line means the check raised nothing for the adjusted frames.
    EXPECT_TRUE(m_dialog->StatusLine()->text().isEmpty()) << m_dialog->StatusLine()->text().toStdString();
    // Three steps back return to the first frame, so its held bytes can be compared with the
    // recording.
    for (int i = 0; i < 3; ++i) {
        m_dialog->StepFrameCommand(-1);
        ASSERT_TRUE(WaitEvents([&] { return Thread().Idle(); }));
    }
    EXPECT_EQ(Held(), recorded);

    // As recorded (the default): today's input, byte for byte.
    m_dialog->SetAsShownChooser([] { return 0; });
    STILL_INPUT asRecorded;
    std::vector<uint8_t> recordedBytes;
    ASSERT_TRUE(m_dialog->StillInputAsChosen(&asRecorded, &recordedBytes));
    // A chooser answer of 0 gives the as-recorded input, the same bytes as before the adjustments.
    EXPECT_EQ(recordedBytes, beforeBytes);
    EXPECT_EQ(asRecorded.width, before.width);
    EXPECT_EQ(asRecorded.format, before.format);
    EXPECT_EQ(asRecorded.timeText, before.timeText);
    // As shown: the pane's frame with the view in words under it.
    m_dialog->View()->ZoomAt(3.0, QPointF(0, 0));
    m_dialog->SetAsShownChooser([] { return 1; });
    STILL_INPUT asShown;
    std::vector<uint8_t> shownBytes;
    ASSERT_TRUE(m_dialog->StillInputAsChosen(&asShown, &shownBytes));
    EXPECT_EQ(asShown.format, PictureFormat::Bgr24);
    // Bgr24 holds three bytes a pixel.
    EXPECT_EQ(shownBytes.size(), size_t(asShown.width) * asShown.height * 3);
    const std::string words = m_dialog->ShownWords().toStdString();
    for (const char* part : {"As shown, not as recorded", "region x 0-", "of 704 x 576", "Brightness: +40",
                             "Contrast: 100 %", "Gamma: 1.00", "Saturation: 100 %",
                             "De-interlace: One field, lines doubled"})
        EXPECT_NE(words.find(part), std::string::npos) << part << " in " << words;
    m_dialog->SetAsShownChooser([] { return -1; });
    // With a chooser answer of -1, no still input is made.
    EXPECT_FALSE(m_dialog->StillInputAsChosen(&asShown, &shownBytes));
    // Reset brings the recorded frame back to the pane.
    QTest::mouseClick(panel->ResetButton(), Qt::LeftButton);
    // Reset leaves every adjustment neutral.
    EXPECT_TRUE(m_dialog->View()->Adjust().Neutral());
}
