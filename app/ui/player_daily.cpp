// CPlayerDialog: the frame counter under the status line (frame number,
// recording time with milliseconds, elapsed and total time, speed), the
// seek keys by time and the wheel's frame steps.
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "app/playback/frame_clock.h"
#include "app/playback/thread_messages.h"
#include "app/ui/clip_digest.h"
#include "app/ui/dialog_units.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"
#include "app/ui/static_view.h"

namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

void Place(QWidget* w, const DLG_RECT& dlu)
{
    const DLG_RECT r = DluToPixels(dlu);
    w->setGeometry(r.x, r.y, r.w, r.h);
}

// "1/4x" .. "8x".
QString SpeedText(int quarters)
{
    // Below normal speed the text is 1/(SPEED_NORMAL / quarters)x, with quarters taken as at least
    // 1 so it never divides by zero. At or above normal, integer division drops any fraction.
    if (quarters < SPEED_NORMAL)
        return QStringLiteral("1/%1x").arg(SPEED_NORMAL / std::max(quarters, 1));
    return QStringLiteral("%1x").arg(quarters / SPEED_NORMAL);
}

}  // namespace

void CPlayerDialog::BuildDailyControls()
{
    m_digest = std::make_shared<CClipDigest>();

    // The counter: one row under the status line.
    m_counter = new QLabel(m_client);
    m_counter->setObjectName("counter");
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Place(m_counter, {8, 420, 417, 10});
    // The counter is refreshed by polling every 100 ms, not by playback events; ShowCounter writes
    // the label only when its text changed.
    m_counterTimer = new QTimer(this);
    m_counterTimer->setInterval(100);
    connect(m_counterTimer, &QTimer::timeout, this, &CPlayerDialog::ShowCounter);
    m_counterTimer->start();

    // The sound, between the Control and Option frames: mute, then volume.
    m_mute = new QToolButton(m_client);
    m_mute->setObjectName("mute");
    m_mute->setCheckable(true);
    m_mute->setAutoRaise(true);
    m_mute->setFocusPolicy(Qt::NoFocus);
    Place(m_mute, {9, 349, 12, 12});
    // The icon fills the button less 2 pixels in each dimension.
    m_mute->setIconSize(QSize(m_mute->width() - 4, m_mute->height() - 4));
    connect(m_mute, &QToolButton::clicked, this, [this] { ToggleMuteCommand(); });
    m_volume = new QSlider(Qt::Horizontal, m_client);
    m_volume->setObjectName("volume");
    m_volume->setRange(0, 100);
    m_volume->setPageStep(10);
    m_volume->setFocusPolicy(Qt::NoFocus);
    Place(m_volume, {23, 350, 94, 10});
    const CPlayerSettings settings;
    m_volumePercent = settings.Volume();
    m_muted = settings.Muted();
    // This setValue runs before the connect below, so restoring the stored volume does not go
    // through SetVolumeCommand; ApplyVolume applies it instead.
    m_volume->setValue(m_volumePercent);
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) { SetVolumeCommand(v); });
    ApplyVolume();

    // The wheel over the picture steps frames too.
    m_pane->installEventFilter(this);
}

void CPlayerDialog::ShowCounter()
{
    const std::string language = LanguagePath();
    // The two format strings and the volume tooltips are reread only when the language file's path
    // changes, not on every 100 ms tick.
    if (language != m_counterLanguage) {
        m_counterLanguage = language;
        m_frameFormat = Text("MAIN", "FRAME", "Frame %1");
        m_speedFormat = Text("MAIN", "SPEED", "Speed %1");
        ApplyVolume();  // the tooltips' language
    }
    QString text;
    const FRAME_CLOCK c =
        m_core->m_bClipOpened.load() ? FrameClockOf(m_core->Thread(), -1) : FRAME_CLOCK{};
    // With no clip open, or a clip without frames, text stays empty and the counter line is
    // cleared.
    if (c.frames > 0) {
        const QString none = QStringLiteral("–");
        QStringList parts;
        // A negative frame, elapsed or total value means unknown and shows as a dash.
        parts << m_frameFormat.arg(c.frame >= 0 ? QString::number(c.frame) : none);
        // AVI clips (and frames the index has not reached): the panel's time.
        QString time = c.recordedMs >= 0 ? Qs(TimeOfDayText(c.recordedMs)) : QString();
        // If no recording time is known, everything after the first space of the panel's time text
        // is used; if that is empty too, the time part is left out.
        if (time.isEmpty())
            time = Qs(m_panelTexts.time).trimmed().section(' ', 1);
        if (!time.isEmpty())
            parts << time;
        parts << QStringLiteral("%1 / %2")
                     .arg(c.elapsedMs >= 0 ? Qs(DurationText(c.elapsedMs)) : none,
                          c.totalMs >= 0 ? Qs(DurationText(c.totalMs)) : none);
        parts << m_speedFormat.arg(SpeedText(m_speedQuarters));
        // The parts are joined with four spaces; a part that was left out leaves no gap.
        text = parts.join(QStringLiteral("    "));
    }
    if (text != m_counter->text())
        m_counter->setText(text);
}

void CPlayerDialog::SeekSecondsCommand(int seconds)
{
    RunCommand([this, seconds] {
        if (!m_core->m_bClipOpened.load())
            return;
        // A negative shown frame means none is known yet, and the key then does nothing.
        const int64_t shown = m_core->Thread().ShownVideoFrame(false);
        if (shown < 0)
            return;
        const int64_t target = FrameAfterMs(m_core->Thread(), shown, int64_t(seconds) * 1000);
        // The seek is skipped when the target is unknown, equals the shown frame, or does not fit
        // the int that ExactSeek takes.
        if (target >= 0 && target != shown && target <= INT32_MAX)
            m_core->ExactSeek(int(target));
    });
}

bool CPlayerDialog::WheelStep(QWheelEvent* event)
{
    // Ctrl+wheel belongs to the zoom.
    if (event->modifiers() & Qt::ControlModifier)
        return false;
    const QPoint delta = event->angleDelta();
    // The vertical delta is used, and the horizontal one only when there is no vertical movement.
    // The remainder is kept across events, so small trackpad deltas add up to whole notches.
    m_wheelRest += delta.y() != 0 ? delta.y() : delta.x();
    // One notch (120) is one frame: away from the user forward.
    while (m_wheelRest >= 120) {
        m_wheelRest -= 120;
        StepFrameCommand(1);
    }
    while (m_wheelRest <= -120) {
        m_wheelRest += 120;
        StepFrameCommand(-1);
    }
    event->accept();
    return true;
}
