// CPlayerDialog: File > Open, opening a path, and what a refusal says.
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmapCache>

#include "app/ui/clip_digest.h"
#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"

void CPlayerDialog::OpenCommand()
{
    RunCommand([this] {
        m_core->PrepareOpen();
        const QString path = m_chooseFile ? m_chooseFile() : ChooseClip();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (path.isEmpty() || RefuseMissing(path)) {
            m_core->CancelOpen();
            return;
        }
        ClearMarksCommand();
        m_core->OpenCurrentPath(QFileInfo(path).absoluteFilePath().toStdString());
        m_digest->Start(QFileInfo(path).absoluteFilePath().toStdString());
    });
}

void CPlayerDialog::OpenCurrentPath(const QString& path)
{
    RunCommand([this, path] {
        if (RefuseMissing(path))
            return;
        ClearMarksCommand();
        m_core->OpenCurrentPath(path.toStdString());
        m_digest->Start(QFileInfo(path).absoluteFilePath().toStdString());
    });
}

QString CPlayerDialog::ChooseClip()
{
    // Both kinds first; the patterns match the extension in any case.
    const QString exp = QStringLiteral("*.[eE][xX][pP]"), avi = QStringLiteral("*.[aA][vV][iI]");
    const QStringList filters = {
        Text("MENU", "FILTER_CLIPS", "All clips") + QStringLiteral(" (%1 %2)").arg(exp, avi),
        QStringLiteral("QM2010/2050/2060/2070/2080 exp (%1)").arg(exp),
        QStringLiteral("QM2010/2050/2060/2070/2080 avi (%1)").arg(avi),
        Text("MENU", "FILTER_ALL", "All files") + QStringLiteral(" (*)"),
    };
    CPlayerSettings settings;
    const QString last = settings.OpenFolder();
    QFileDialog dialog(this, MenuCaption("OPEN", "Open"),
                       !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::currentPath());
    dialog.setObjectName("openClip");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // The dialog shows "All clips", not its bracketed patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QString path;
    ++m_noticeDepth;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path = dialog.selectedFiles().first();
    --m_noticeDepth;
    // Each dialog's icons enter Qt's pixmap cache under keys of their own,
    // which no later dialog uses: without this every Open would leave them
    // behind until the cache's 10 MB limit.
    QPixmapCache::clear();
    if (!path.isEmpty())
        settings.SetOpenFolder(QFileInfo(path).absolutePath());
    return path;
}

bool CPlayerDialog::RefuseMissing(const QString& path)
{
    // A clip being opened stays open: nothing was tried.
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    Notice(true, Text("MESSAGE", "NOFILE", "This file does not exist:") + "\n" + path);
    return true;
}

void CPlayerDialog::ShowRefusal(const std::string& text, const std::string& detail, const std::string& caption)
{
    // The reader's reason under the language's text.
    ShowMessage(detail.empty() ? text : text + "\n(" + detail + ")", caption);
}

void CPlayerDialog::dragEnterEvent(QDragEnterEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void CPlayerDialog::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            OpenCurrentPath(url.toLocalFile());
            return;
        }
    }
}
