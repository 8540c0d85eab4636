// CPlayerApp: the program's application object. InitInstance runs the whole
// life of the program: the program folder, the clip named on the command
// line, the main window (started before it is shown), and its end.
#pragma once

#include <QApplication>
#include <string>

class CPlayerApp : public QApplication {
    Q_OBJECT
public:
    // startDir: the working directory the user started the program from.
    CPlayerApp(int& argc, char** argv, std::string startDir);
    // Returns the process exit code.
    int InitInstance();

private:
    std::string m_startDir;
};
