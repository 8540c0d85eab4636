// CPlayerDialog: File > JPEG Saving. The snapshot's JPEG names in its
// comment the clip's SHA-256 (hashed once per open, waited for here when
// not ready yet), the frame number, the recording time and the camera.
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include "app/info/panel_time.h"
#include "app/still/jpeg_export_dialog.h"
#include "app/still/print_page.h"
#include "app/still/snapshot_comment.h"
#include "app/ui/clip_digest.h"
#include "app/ui/player_dialog.h"

// The steps run in order inside RunCommand: the permission check, the picture (recorded or as
// shown), the frame on screen, the clip's hash, the comment, then the export dialog.
void CPlayerDialog::JpegSavingCommand()
{
    RunCommand([this] {
        if (!StillCommandsAllowed())
            return;
        STILL_INPUT input;
        std::vector<uint8_t> held;
        // False when there is no still or the as-shown question was cancelled. When the picture is
        // as shown, input points into held, so held has to live until the export dialog has
        // returned.
        if (!StillInputAsChosen(&input, &held))
            return;
        input.frame = m_core->Thread().ShownVideoFrame();
        const std::string clip = QFileInfo(QString::fromStdString(m_core->ClipPath())).absoluteFilePath().toStdString();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Sha256 may have to wait for the hash. The callback keeps the window painting, but user
        // input is excluded, so no other command can start meanwhile. The wait cursor is restored
        // afterwards.
        const std::string sha256 = m_digest->Sha256(clip, [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        QApplication::restoreOverrideCursor();
        // DATE_ORDER_MDY gives "mm/dd/yyyy"; any other order gives "dd/mm/yyyy".
        const std::string order = m_nDateFormat == DATE_ORDER_MDY ? "mm/dd/yyyy" : "dd/mm/yyyy";
        input.comment = SnapshotComment(sha256, input.frame, input.timeText, order + ", local time", input.cameraText,
                                        GridOffsetText(GridOffsetHere()));
        std::string saved;
        // The audit entry, with the saved path the dialog fills in, is written only when the
        // dialog is accepted.
        if (RunJpegExportDialog(
                this, input,
                [this](const std::string& s, const std::string& k, const std::string& d) { return GetString(s, k, d); },
                &saved) == QDialog::Accepted)
            Audit("snapshot", saved);
    });
}

bool CPlayerDialog::PrintStill(const STILL_INPUT& input)
{
    // Only a result of 1 from PrintHeldPicture counts as printed; any other value gives false.
    return PrintHeldPicture(this, input, [this](const std::string& s, const std::string& k, const std::string& d) {
               return GetString(s, k, d);
           }) == 1;
}
