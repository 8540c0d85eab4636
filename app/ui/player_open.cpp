// CPlayerDialog: File > Open, opening a path, and what a refusal says.
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "app/ui/player_dialog.h"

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
    });
}

void CPlayerDialog::OpenCurrentPath(const QString& path)
{
    RunCommand([this, path] {
        if (RefuseMissing(path))
            return;
        ClearMarksCommand();
        m_core->OpenCurrentPath(path.toStdString());
    });
}

QString CPlayerDialog::ChooseClip()
{
    return QFileDialog::getOpenFileName(this, QString(), QDir::currentPath(),
                                        "QM2010/2050/2060/2070/2080 exp Files (*.exp *.EXP);;"
                                        "QM2010/2050/2060/2070/2080 avi Files (*.avi *.AVI);;All Files (*)");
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
