// CPlayerDialog: what the window shows of the watermark check besides its
// notice: the failed frames' marks on the slider and the status line.
#include "app/ui/gui_call_queue.h"
#include "app/ui/player_dialog.h"
#include "app/ui/slider_marks.h"
#include "app/ui/status_line.h"

void CPlayerDialog::ShowFailedCheck(double position, const std::string& status)
{
    OnGui([&] {
        m_failedMarks->AddMark(position);
        if (!status.empty())
            m_status->Say(QString::fromStdString(status));
    });
}

void CPlayerDialog::ShowStatus(const std::string& text)
{
    OnGui([&] { m_status->Say(QString::fromStdString(text)); });
}

void CPlayerDialog::ClearCheckMarks()
{
    OnGui([&] {
        m_failedMarks->Clear();
        m_status->Say(QString());
    });
}
