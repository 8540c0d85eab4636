// CPlayerDialog: the keys. Space is play/pause wherever the focus is; the
// frame, seek, speed, sound and mark keys reach the window from the slider
// and buttons; the wheel over the picture or the slider steps frames.
#include <QKeyEvent>
#include <QWheelEvent>

#include "app/playback/thread_messages.h"
#include "app/ui/picture_slider.h"
#include "app/ui/activity_panel.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"

bool CPlayerDialog::NavigationKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool other = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Period:
        StepFrameCommand(1);
        return true;
    case Qt::Key_Comma:
        StepFrameCommand(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        const int direction = event->key() == Qt::Key_Right ? 1 : -1;
        if (ctrl)
            StepFrameCommand(direction);
        else if (!(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
            SeekSecondsCommand(direction * (event->modifiers() & Qt::ShiftModifier ? 10 : 1));
        else
            return false;
        return true;
    }
    // The keypad's + and - only: the main keyboard's belong to the zoom.
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!keypad || other)
            return false;
        if (event->key() == Qt::Key_Plus)
            SetSpeedCommand(std::min(m_speedQuarters * 2, int(SPEED_EIGHT)));
        else
            SetSpeedCommand(std::max(m_speedQuarters / 2, int(SPEED_QUARTER)));
        return true;
    case Qt::Key_M:
        if (other)
            return false;
        if (!event->isAutoRepeat())
            ToggleMuteCommand();
        return true;
    case Qt::Key_BracketRight:
        SetSpeedCommand(std::min(m_speedQuarters * 2, int(SPEED_EIGHT)));
        return true;
    case Qt::Key_BracketLeft:
        SetSpeedCommand(std::max(m_speedQuarters / 2, int(SPEED_QUARTER)));
        return true;
    case Qt::Key_Backspace:
        SetSpeedCommand(SPEED_NORMAL);
        return true;
    case Qt::Key_I:
    case Qt::Key_O:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (event->key() == Qt::Key_I)
            MarkInCommand();
        else
            MarkOutCommand();
        return true;
    case Qt::Key_N:  // the next / previous activity segment
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        m_activity->JumpSegment(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return true;
    default:
        return false;
    }
}

bool CPlayerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Space is play/pause wherever the focus is: it never presses a button,
    // ticks the check box or opens the date order's list.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            PlayPauseKey();
        return true;
    }
    // The slider and the buttons pass the frame and speed keys on to the window.
    if (event->type() == QEvent::KeyPress && NavigationKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Wheel && (watched == m_pane || watched == m_slider) &&
        WheelStep(static_cast<QWheelEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CPlayerDialog::PlayPauseKey()
{
    if (m_core->Transport() == TransportState::Playing)
        PauseCommand();
    else
        PlayCommand();
}

void CPlayerDialog::keyPressEvent(QKeyEvent* event)
{
    if (NavigationKey(event))
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
        // The activity region goes first, then the marks.
        if (!m_activity->ClearRegion())
            ClearMarksCommand();
        event->accept();  // does not close the window
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();  // does not close the window
        return;
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            PlayPauseKey();
        return;
    case Qt::Key_Home:
        FirstCommand();
        return;
    case Qt::Key_End:
        EndCommand();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
