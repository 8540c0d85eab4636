// Shared by the window tests: a QApplication for GoogleTest, waits that keep
// the event loop running, and a helper that answers message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/ui/player_dialog.h"
#include "tests/support/wait_for.h"

// Runs events until done() or ms have passed.
template <typename F>
bool WaitEvents(F done, int ms = kWaitDeadlineMs)
{
    return WaitFor(done, ms, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

inline void RunEvents(int ms)
{
    WaitEvents([] { return false; }, ms);
}

// Starts the window's engine and shows the window on screen.
inline void ShowStarted(CPlayerDialog& dialog)
{
    dialog.Start();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

// Closes every message box shortly after it opens (it serves events) and keeps its text.
class CNoticeAnswerer : public QObject {
public:
    explicit CNoticeAnswerer(int delayMs = 20)
    {
        m_timer.setInterval(delayMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (!m_skip.empty() && box->text().toStdString().rfind(m_skip, 0) == 0)
                    return;
                m_texts.push_back(box->text().toStdString());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& t : m_texts)
            n += t == text;
        return n;
    }
    // Notices that begin with text (a refusal carries its reason after it).
    int Starting(const std::string& text) const
    {
        int n = 0;
        for (const auto& t : m_texts)
            n += t.rfind(text, 0) == 0;
        return n;
    }
    size_t Total() const { return m_texts.size(); }
    // Leaves the boxes whose text begins with text to the test ("": none).
    void Skip(const std::string& text) { m_skip = text; }
    const std::string& Last() const { return m_texts.back(); }
    const std::string& Text(size_t i) const { return m_texts[i]; }

private:
    QTimer m_timer;
    std::vector<std::string> m_texts;
    std::string m_skip;
};
