// CPlayerDialog: the window title and the file name field.
#include <QFileInfo>
#include <QLabel>

#include "app/playback/thread_messages.h"
#include "app/ui/activity_panel.h"
#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"

// The title is built from a fixed name, then " – clip name" when a clip is shown, " – Frame N"
// when m_titleFrame is 0 or more, and a speed mark when the speed is not normal.
void CPlayerDialog::ShowTitle()
{
    QString title = Text("MAIN", "TITLE2", "QM Series Quorvex");
    if (!m_clipName.isEmpty())
        title += QStringLiteral(" – ") + m_clipName;
    if (m_titleFrame >= 0)
        title += QStringLiteral(" – ") + Text("MAIN", "FRAME", "Frame %1").arg(m_titleFrame);
    if (m_speedQuarters != SPEED_NORMAL) {
        // Integer ratios: at a quarter of normal speed the mark is "[1/4x]", and at twice normal
        // speed it is "[2x]".
        const QString speed = m_speedQuarters < SPEED_NORMAL ? QString("1/%1").arg(SPEED_NORMAL / m_speedQuarters)
                                                             : QString::number(m_speedQuarters / SPEED_NORMAL);
        title += QString(" [%1x]").arg(speed);
    }
    setWindowTitle(title);
}

void CPlayerDialog::ShowClipName(const QString& text)
{
    QLabel* field = Label(IDC_FILE_NAME);
    const QString path = text.trimmed();
    // Cut at the start: the end of a long path is the clip's name.
    const int room = field->contentsRect().width() - field->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    field->setText(field->fontMetrics().elidedText(text, Qt::ElideLeft, std::max(room, 1)));
    field->setToolTip(path);
    // The title gets only the file name; the tooltip keeps the whole path.
    m_clipName = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    if (m_activity)
        m_activity->ClipShown(path.toStdString());
    // An empty path, such as after a clip is closed, writes no audit entry and leaves the recent
    // list alone.
    if (!path.isEmpty()) {
        Audit("open");
        CPlayerSettings().AddRecent(path);
        ShowRecent();
    }
    ShowTitle();
}
