// CPlayerDialog: File > Go to time, a recording time in the chosen date
// order or a frame number.
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <climits>

#include "app/playback/thread_messages.h"
#include "app/ui/language_table.h"
#include "app/ui/player_dialog.h"
#include "app/ui/qt_translations.h"

namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void CPlayerDialog::GoToTimeCommand()
{
    RunCommand([this] {
        // Only export clips are accepted here, unlike the export commands, which also take AVI
        // clips; for any other state nothing happens.
        if (!m_core->m_bClipOpened.load() || m_core->Thread().ClipMode() != CLIP_EXPORT)
            return;
        // The hint follows the chosen date order: the day comes first unless the order is
        // DATE_ORDER_MDY.
        const QString format = m_nDateFormat == DATE_ORDER_MDY ? "mm/dd/yyyy hh:mm:ss" : "dd/mm/yyyy hh:mm:ss";
        QString text;
        // m_askTime, when set, replaces the dialog and receives only the format.
        if (m_askTime) {
            text = m_askTime(format);
        } else {
            // The panel's time is the starting point.
            QInputDialog dialog(this);
            dialog.setObjectName("goToTime");
            dialog.setWindowTitle(MenuCaption("GOTOTIME", "Go to time..."));
            dialog.setLabelText(Text("MESSAGE", "GOTOHINT", "%1, or a frame number").arg(format));
            dialog.setTextValue(Label(IDC_TIME)->text().trimmed());
            dialog.setOkButtonText(Qs(GetString("JPEGPREVIEW", "OK", "OK")));
            dialog.setCancelButtonText(Qs(GetString("JPEGPREVIEW", "CANCEL", "Cancel")));
            MakeRoomForTitle(&dialog);
            if (dialog.exec() == QDialog::Accepted)
                text = dialog.textValue();
        }
        if (text.trimmed().isEmpty())
            return;
        // A number alone is a frame number.
        bool isFrame = false;
        // The whole trimmed text must parse as an integer: "120" is a frame, while "120s" or a
        // date goes on to the time parser. A negative number also counts as a frame and is refused
        // below.
        const qlonglong frame = text.trimmed().toLongLong(&isFrame);
        if (isFrame) {
            const int64_t count = m_core->Thread().VideoFrameCount();
            // The INT_MAX bound holds because ExactSeek takes an int. With 500 frames, 499 seeks,
            // and 500 brings the message with the range 0 to 499.
            if (frame >= 0 && frame < count && frame <= INT_MAX) {
                m_core->ExactSeek(int(frame));
            } else {
                QMessageBox box(QMessageBox::Warning, Qs(GetString("MESSAGE", "INFO", "")),
                                Text("MESSAGE", "NOFRAME", "This clip has no frame %1 (frames 0 to %2).")
                                    .arg(frame)
                                    .arg(count - 1),
                                QMessageBox::Ok, this);
                box.setObjectName("notice");
                box.exec();
            }
            return;
        }
        // The untrimmed text goes to the core together with the date order; a false result brings
        // the warning with the expected format under it.
        if (!m_core->GoToLocalTime(text.toStdString(), m_nDateFormat)) {
            QMessageBox box(QMessageBox::Warning, Qs(GetString("MESSAGE", "INFO", "")),
                            Qs(GetString("MESSAGE", "BADTIME", "This is not a valid time.")) + "\n" + format,
                            QMessageBox::Ok, this);
            box.setObjectName("notice");
            box.exec();
        }
    });
}
