// CPictureSlider: geometry, painting and the mouse protocol.
#include "app/ui/picture_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "app/render/dib_image.h"
#include "app/ui/dib_paint.h"

CPictureSlider::CPictureSlider(int id, QWidget* parent) : QWidget(parent), m_id(id)
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CPictureSlider::SetChannelPictures(const CDibImage& channel, const CDibImage* played)
{
    m_channel = DibToQImage(channel);
    m_played = played ? DibToQImage(*played) : QImage();
    // If either conversion fails, both pictures are cleared and the old size is kept; a null
    // played picture is accepted only when none was passed.
    if (m_channel.isNull() || (played && m_played.isNull())) {
        m_channel = m_played = QImage();
        return false;
    }
    m_width = m_channel.width();
    m_height = m_channel.height();
    setFixedSize(m_width, m_height);
    update();
    return true;
}

void CPictureSlider::StretchTo(int width)
{
    // Nothing happens before a channel picture exists, or for a non-positive or unchanged width;
    // each stretch scales the pictures as they are now.
    if (m_channel.isNull() || width <= 0 || width == m_width)
        return;
    m_channel = m_channel.scaled(width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!m_played.isNull())
        m_played = m_played.scaled(width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_width = width;
    setFixedSize(m_width, m_height);
    update();
}

bool CPictureSlider::SetThumbPictures(const CDibImage& thumb, const CDibImage* dragged, int key)
{
    m_thumb = DibToMaskedQImage(thumb, key);
    m_thumbDragged = dragged ? DibToMaskedQImage(*dragged, key) : QImage();
    if (m_thumb.isNull() || (dragged && m_thumbDragged.isNull())) {
        m_thumb = m_thumbDragged = QImage();
        return false;
    }
    // Without a channel picture, the geometry used for the thumb comes from the widget's current
    // size.
    if (m_channel.isNull()) {
        m_width = width();
        m_height = height();
    }
    update();
    return true;
}

void CPictureSlider::SetRange(int min, int max, bool redraw)
{
    m_min = min;
    m_max = max;
    if (redraw)
        update();
}

void CPictureSlider::SetPos(int pos)
{
    // The position is clamped into [m_min, m_max], with m_min winning if the range is inverted; an
    // unchanged position causes no repaint.
    pos = std::min(pos, m_max);
    pos = std::max(pos, m_min);
    if (pos == m_pos)
        return;
    m_pos = pos;
    update();
}

int CPictureSlider::UsableLength() const
{
    // This is the distance the thumb's left edge can travel: the width less both margins and one
    // thumb width.
    return m_width - m_marginLeft - m_marginRight - m_thumb.width();
}

int CPictureSlider::PosToPixel(int pos) const
{
    const int range = m_max - m_min;
    // Example: width 400, margins 0 and 6, thumb 10, range 0..100. The usable length is 384, so
    // pos 50 gives 0 + 192 + 5 = 197. An empty range puts the thumb at the left end.
    const double along = range ? double(UsableLength()) * (pos - m_min) / range : 0.0;
    return m_marginLeft + int(along) + m_thumb.width() / 2;
}

int CPictureSlider::PixelToPos(int x) const
{
    const int length = UsableLength();
    if (length <= 0)
        return m_min;
    // This is the inverse of PosToPixel, truncated toward zero: 197 in the example gives (197 - 5)
    // / 384 * 100 = 50. Pixels off the track are not clamped here; SetPos clamps them.
    return int(m_min + double(x - m_marginLeft - m_thumb.width() / 2) / length * (m_max - m_min));
}

void CPictureSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const int c = PosToPixel(m_pos);
    if (!m_channel.isNull()) {
        if (m_played.isNull() || !isEnabled()) {
            p.drawImage(0, 0, m_channel);
        } else {
            // Left of the thumb centre c the played picture is drawn, and from c rightwards the
            // plain channel, so the played part grows with the position.
            p.drawImage(QPoint(c, 0), m_channel, QRect(c, 0, m_width - c, m_height));
            p.drawImage(QPoint(0, 0), m_played, QRect(0, 0, c, m_height));
        }
    }
    if (!m_thumb.isNull() && isEnabled()) {
        // The dragged picture is used only while the button is held and only if one was given;
        // placement always uses m_thumb's width.
        const QImage& thumb = m_mouseDown && !m_thumbDragged.isNull() ? m_thumbDragged : m_thumb;
        p.drawImage(c - m_thumb.width() / 2, m_marginTop, thumb);
    }
    if (hasFocus() && isEnabled()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void CPictureSlider::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_mouseDown = true;
    const int x = int(event->position().x());
    const int c = PosToPixel(m_pos);
    // A press on the thumb keeps the grab point's offset from the centre so the thumb does not
    // jump; a press elsewhere centres the thumb under the cursor at once.
    m_dragOffset = std::abs(x - c) <= m_thumb.width() / 2 ? x - c : 0;
    MoveTo(x);
    update();
}

void CPictureSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouseDown && isEnabled())
        MoveTo(int(event->position().x()));
}

void CPictureSlider::MoveTo(int x)
{
    const int half = m_thumb.width() / 2;
    // The centre is held between the two ends of the track; the max keeps the upper bound valid
    // when the control is narrower than its margins plus a thumb.
    const int centre = std::clamp(x - m_dragOffset, m_marginLeft + half,
                                  std::max(m_marginLeft + half, m_width - m_marginRight - half));
    // No signal is sent while the centre stays on the same pixel, so small mouse moves emit
    // nothing.
    if (centre == PosToPixel(m_pos))
        return;
    SetPos(PixelToPos(centre));
    // The emitted value is the position after SetPos's clamping, not a raw pixel.
    emit PositionChanging(m_id, m_pos);
}

void CPictureSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    m_mouseDown = false;
    // The modifiers are stored before the signal, so a PositionReleased handler can read
    // ReleaseModifiers for this very release.
    m_releaseModifiers = event->modifiers();
    update();
    emit PositionReleased(m_id, m_pos);
}
