// CStatusLine: one line under the information panel that says what the
// window does not show and why (frames kept off the screen by a failed
// check, frames without check values). Empty: nothing to say.
#pragma once

#include <QLabel>

class CStatusLine : public QLabel {
public:
    explicit CStatusLine(QWidget* parent);
    // The text, whole as tooltip when it is cut; "" clears the line.
    void Say(const QString& text);
};
