// CPlayerApp.
#include "app/ui/player_app.h"

#include <QIcon>

#include "app/ui/grid_controller.h"
#include "app/ui/case_controller.h"
#include "app/ui/player_dialog.h"
#include "app/ui/program_paths.h"
#include "app/ui/set_controller.h"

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
    // The clip argument is resolved against the directory the user started from, not against the
    // process's current directory.
    const std::string clip = ResolveStartPath(ClipArgument(arguments), m_startDir);

    const std::string icon = FindResource(programFolder, "quorvex.png");
    if (!icon.empty())
        setWindowIcon(QIcon(QString::fromStdString(icon)));

    // A folder or several clips on the command line open as a set.
    QStringList named;
    // After a lone "--", every argument is a name, even one starting with '-'. Before it, anything
    // starting with '-' is skipped as an option, while empty arguments still count as names.
    bool options = true;
    for (const std::string& a : arguments) {
        if (options && a == "--") {
            options = false;
        } else if (!options || a.empty() || a[0] != '-') {
            named << QString::fromStdString(ResolveStartPath(a, m_startDir));
        }
    }
    const QStringList set = CSetController::SetPaths(named);

    CPlayerDialog dialog(programFolder);
    CSetController sets(dialog);
    CGridController grid(dialog, sets);
    CCaseController cases(dialog);
    // The controllers are locals of this frame, so they live exactly as long as the dialog's event
    // loop below.
    LinkCameraOffsets(cases, grid);
    dialog.Start();
    dialog.show();
    // A set takes precedence over the single clip; with neither, the window opens empty.
    if (!set.isEmpty())
        sets.OpenSet(set);
    else if (!clip.empty())
        dialog.OpenCurrentPath(QString::fromStdString(clip));
    dialog.exec();
    // The dialog's result is not passed on, so the exit code is 0 however the window was closed.
    return 0;
}
