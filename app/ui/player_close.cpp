// CPlayerDialog: closing the window, also while a file is being written.
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include "app/ui/activity_panel.h"
#include "app/ui/background_job.h"
#include "app/ui/clip_digest.h"
#include "app/ui/player_dialog.h"

bool CPlayerDialog::ConfirmStopJob()
{
    if (!m_job || m_job->Done())
        return true;
    QMessageBox box(QMessageBox::Question, Text("MESSAGE", "INFO", "Information"),
                    Text("MESSAGE", "CLOSEJOB", "A file is still being written. Stop it and close the window?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName("notice");
    box.button(QMessageBox::Ok)->setText(Text("JPEGPREVIEW", "OK", "OK"));
    box.button(QMessageBox::Cancel)->setText(Text("JPEGPREVIEW", "CANCEL", "Cancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    ++m_noticeDepth;
    const int answer = box.exec();
    --m_noticeDepth;
    return answer == QMessageBox::Ok;
}

void CPlayerDialog::StopClipWork()
{
    m_core->Shutdown();
    m_digest->Stop();
    if (m_activity)
        m_activity->ClipShown("");
}

void CPlayerDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();  // done() hides the window once the engine has stopped
    if (m_shutDown)
        return;
    if (ConfirmStopJob())
        RequestShutdown(QDialog::Rejected);
}

void CPlayerDialog::reject()
{
    // Escape and the dialog's cancel do not close the window.
}
