// What qv-window-drive does with each clip and the window around it: the
// notices answered (and kept), one clip's moment of play, seeks and steps,
// and the long run of the soak.
#pragma once

#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "tests/ui/drive/drive_support.h"

// Closes every message box shortly after it opens and keeps its text.
class CNoticeCloser : public QObject {
public:
    CNoticeCloser();
    size_t Total() const { return m_texts.size(); }
    const std::string& Text(size_t i) const { return m_texts[i]; }

private:
    QTimer m_timer;
    std::vector<std::string> m_texts;
};

// One clip after its open: plays a moment, Space, End, Home, `.`, `,`, the
// slider, speed and Space again. Returns whether a picture was ever shown.
bool ExerciseClip(CPlayerDialog& dialog, CDriver& driver);

// The hour in the window: plays clips with seeks, pauses, steps, speed and
// language changes and three clip changes a minute, logging the figures and
// the pacing each minute to log. Returns the exit code.
int SoakWindow(CPlayerDialog& dialog, CDriver& driver, CWatchdog& watchdog, const std::vector<std::string>& clips,
               int minutes, const std::string& log);
