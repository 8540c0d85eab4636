// CStatusLine.
#include "app/ui/status_line.h"

#include <QFontMetrics>

CStatusLine::CStatusLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    setPalette(pal);
}

void CStatusLine::Say(const QString& text)
{
    setToolTip(text);
    setText(fontMetrics().elidedText(text, Qt::ElideRight, width()));
}
