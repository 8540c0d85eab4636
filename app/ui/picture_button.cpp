// CPictureButton.
#include "app/ui/picture_button.h"

#include <QPainter>

#include "app/render/dib_image.h"
#include "app/ui/dib_paint.h"

CPictureButton::CPictureButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // Only Tab gives the button focus, not a click, so picture 4 (focused) shows only after
    // keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
}

bool CPictureButton::SetImages(const int map[5], const CDibImage& strip, int x, int y, int cellW, int cellH)
{
    // All five cells are cut into this local array first, so a cell that fails leaves the old
    // pictures and m_loaded as they were.
    QImage images[5];
    for (int i = 0; i < 5; ++i) {
        CDibImage cell;
        if (!cell.CreateFromRect(strip, x + map[i] * cellW, y, cellW, cellH))
            return false;
        images[i] = DibToQImage(cell);
    }
    for (int i = 0; i < 5; ++i)
        m_images[i] = images[i];
    m_loaded = true;
    // The pictures cover the whole rectangle, so Qt need not clear the background before
    // paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
    return true;
}

void CPictureButton::SetKind(int kind)
{
    m_kind = kind;
    if (m_loaded)
        update();
}

// Once pictures are loaded the latch lives in m_checked, not in QPushButton's checked state.
bool CPictureButton::GetChecked() const { return m_loaded ? m_checked : isChecked(); }

void CPictureButton::SetChecked(bool checked)
{
    if (!m_loaded) {
        setChecked(checked);  // a plain push button is not checkable: no effect
        return;
    }
    if (m_checked == checked)
        return;
    m_checked = checked;
    update();
}

int CPictureButton::CurrentImage() const
{
    // A disabled button shows only the latched or the normal picture and ignores press, hover and
    // focus.
    if (!isEnabled())
        return m_checked ? 2 : 1;
    // Precedence is pressed or latched toggle, then hover, then focus, then normal, so a latched
    // Toggle keeps picture 2 even under the mouse.
    if (isDown() || (m_kind == Toggle && m_checked))
        return 2;
    if (m_hover)
        return 3;
    if (hasFocus())
        return 4;
    return 1;
}

void CPictureButton::paintEvent(QPaintEvent* event)
{
    if (!m_loaded) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawImage(rect(), m_images[CurrentImage()]);
}

void CPictureButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled() && !m_hover) {
        m_hover = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CPictureButton::leaveEvent(QEvent* event)
{
    if (m_hover) {
        m_hover = false;
        update();
    }
    QPushButton::leaveEvent(event);
}
