// The offscreen application of the headless drawing paths.
#include "app/still/headless_gui.h"

#include <cstdio>

#include <QGuiApplication>

CHeadlessGui::CHeadlessGui()
{
    if (QCoreApplication::instance())
        return;
    // Headless: the platform's notices (no runtime folder, ...) are noise.
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorvex";
    static char* argv[] = {name, nullptr};
    m_app = std::make_unique<QGuiApplication>(argc, argv);
}

CHeadlessGui::~CHeadlessGui()
{
    if (m_app) {
        m_app.reset();
        qInstallMessageHandler(m_previous);
    }
}
