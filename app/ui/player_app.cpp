// CPlayerApp.
#include "app/ui/player_app.h"

#include <QIcon>

#include "app/ui/player_dialog.h"
#include "app/ui/program_paths.h"

CPlayerApp::CPlayerApp(int& argc, char** argv, std::string startDir)
    : QApplication(argc, argv), m_startDir(std::move(startDir))
{
    setApplicationName("quorvex");
    setDesktopFileName("quorvex");
}

int CPlayerApp::InitInstance()
{
    // Resources are found from the executable's folder; the working
    // directory stays where the user started the program.
    const std::string programFolder = ExecutableFolder();
    std::vector<std::string> arguments;
    for (const QString& a : QApplication::arguments().mid(1))
        arguments.push_back(a.toStdString());
    const std::string clip = ResolveStartPath(ClipArgument(arguments), m_startDir);

    const std::string icon = FindResource(programFolder, "quorvex.png");
    if (!icon.empty())
        setWindowIcon(QIcon(QString::fromStdString(icon)));

    CPlayerDialog dialog(programFolder);
    dialog.Start();
    dialog.show();
    if (!clip.empty())
        dialog.OpenCurrentPath(QString::fromStdString(clip));
    dialog.exec();
    return 0;
}
