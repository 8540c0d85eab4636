// CGridPane.
#include "app/ui/grid_pane.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxZoom = 16.0;

// The display aspect of a frame: PAL and NTSC sizes are 4:3, others square.
double DisplayAspect(const QImage& image)
{
    if (image.isNull() || image.height() == 0)
        return 4.0 / 3.0;
    switch (image.height()) {
    // The heights of the usual PAL and NTSC frames and their halves draw at 4:3 whatever the
    // width: 720x576 draws as 4:3, not 5:4.
    case 576: case 480: case 288: case 240: return 4.0 / 3.0;
    default: return double(image.width()) / image.height();
    }
}

}  // namespace

CGridPane::CGridPane(int view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("gridView%1").arg(view));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CGridPane::SetCaption(const QString& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    setToolTip(text);
    update();
}

void CGridPane::SetActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
}

QRectF CGridPane::PictureArea() const
{
    const int captionHeight = fontMetrics().height() + 6;
    return QRectF(3, 3, std::max(1, width() - 6), std::max(1, height() - 6 - captionHeight));
}

QRectF CGridPane::FrameRect() const
{
    const QRectF area = PictureArea();
    const double aspect = DisplayAspect(m_image);
    // Fits the aspect to the area, width first and then height if too tall: a 400x200 area at 4:3
    // gives 400x300, too tall, so 266.7x200.
    double w = area.width(), h = w / aspect;
    if (h > area.height())
        h = area.height(), w = h * aspect;
    // Zoom scales about the area's centre moved by m_pan; the frame may reach past the area and is
    // clipped when painted.
    w *= m_zoom, h *= m_zoom;
    const QPointF c = area.center() + m_pan;
    return QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
}

void CGridPane::SetZoom(double zoom, QPointF about)
{
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    const QPointF c = PictureArea().center() + m_pan;
    // The point under `about` stays where it is.
    m_pan += (about - c) * (1.0 - zoom / m_zoom);
    m_zoom = zoom;
    // At zoom 1 the pan is dropped, so an unzoomed frame is always centred.
    if (m_zoom == 1.0)
        m_pan = {};
    update();
}

void CGridPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF area = PictureArea();
    if (!m_image.isNull() && m_message.isEmpty()) {
        p.save();
        p.setClipRect(area);
        // Smoothing is used only up to 4x; beyond that, pixels are drawn sharp.
        p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom <= 4.0);
        p.drawImage(FrameRect(), m_image);
        p.restore();
    }
    p.setPen(Qt::white);
    if (!m_message.isEmpty())
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_message);
    // The caption line fills the strip between the picture area and the bottom edge, elided to its
    // width.
    const QRectF caption(4, area.bottom() + 2, width() - 8, height() - area.bottom() - 4);
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(m_caption, Qt::ElideRight, int(caption.width())));
    // The active view gets a 3-pixel blue border, the others a 1-pixel grey one.
    p.setPen(QPen(m_active ? QColor(60, 140, 255) : QColor(70, 70, 70), m_active ? 3 : 1));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -2, -2));
}

void CGridPane::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the wheel event goes on to the parent.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // One notch is 120 units, and each multiplies the zoom by 1.25: two notches from 1 give
    // 1.5625. SetZoom clamps to 1 and 16.
    const double notches = event->angleDelta().y() / 120.0;
    SetZoom(m_zoom * std::pow(1.25, notches), event->position());
    event->accept();
}

void CGridPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit Activated(m_view);
    // Dragging starts only when zoomed in, since the pan is dropped at zoom 1.
    m_dragging = m_zoom > 1.0;
    m_last = event->position();
}

void CGridPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_pan += event->position() - m_last;
    m_last = event->position();
    update();
}

void CGridPane::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

void CGridPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit AloneRequested(m_view);
}

void CGridPane::contextMenuEvent(QContextMenuEvent* event)
{
    emit Activated(m_view);
    // Activated comes first so the context menu acts on this view.
    emit ContextRequested(m_view, event->globalPos());
}
