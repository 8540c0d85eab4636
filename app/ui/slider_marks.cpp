// CSliderMarks: the failed frames' marks over the slider.
#include "app/ui/slider_marks.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/ui/picture_slider.h"

CSliderMarks::CSliderMarks(CPictureSlider* slider) : QWidget(slider), m_slider(slider)
{
    setObjectName("failedMarks");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(slider->rect());
    slider->installEventFilter(this);
    hide();
}

bool CSliderMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && event->type() == QEvent::Resize)
        setGeometry(m_slider->rect());
    return QWidget::eventFilter(watched, event);
}

int CSliderMarks::MarkPixel(double position) const
{
    const int left = m_slider->PosToPixel(0), right = m_slider->PosToPixel(100);
    return left + int(std::lround(std::clamp(position, 0.0, 1.0) * (right - left)));
}

void CSliderMarks::AddMark(double position)
{
    if (position < 0)
        return;
    // One mark per pixel is enough.
    const int x = MarkPixel(position);
    for (double m : m_marks) {
        if (MarkPixel(m) == x)
            return;
    }
    m_marks.push_back(position);
    raise();
    show();
    update();
}

void CSliderMarks::Clear()
{
    m_marks.clear();
    hide();
}

void CSliderMarks::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (double m : m_marks)
        p.fillRect(MarkPixel(m) - 1, 0, 3, height(), QColor(0xE0, 0x10, 0x10));
}
