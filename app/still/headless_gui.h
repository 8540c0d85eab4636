// CHeadlessGui: a Qt GUI application for drawing without a display. When
// none is running it starts one on the offscreen platform (unless
// QT_QPA_PLATFORM says otherwise) and keeps Qt's platform notices off
// stderr until it goes; when one runs it does nothing.
#pragma once

#include <memory>

#include <QtGlobal>

class QGuiApplication;

class CHeadlessGui {
public:
    CHeadlessGui();
    ~CHeadlessGui();
    CHeadlessGui(const CHeadlessGui&) = delete;
    CHeadlessGui& operator=(const CHeadlessGui&) = delete;

private:
    std::unique_ptr<QGuiApplication> m_app;
    QtMessageHandler m_previous = nullptr;
};
