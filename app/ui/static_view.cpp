// CStaticView.
#include "app/ui/static_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "app/render/pane_image.h"

CStaticView::CStaticView(CPaneImage& pane, QWidget* parent) : QWidget(parent), m_pane(pane)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage CStaticView::PaneSnapshot() const
{
    int w = 0, h = 0;
    auto* pixels = new std::vector<uint8_t>(m_pane.Snapshot(&w, &h));
    if (w <= 0 || h <= 0) {
        delete pixels;
        return {};
    }
    // B, G, R, A bytes are QImage's 0xAARRGGBB words on this little-endian
    // machine; the image owns the one copy.
    return QImage(
        pixels->data(), w, h, w * 4, QImage::Format_RGB32,
        [](void* p) { delete static_cast<std::vector<uint8_t>*>(p); }, pixels);
}

void CStaticView::UpdateChanged()
{
    const PANE_RECT r = m_pane.TakeChanged();
    const int pw = m_pane.Width();
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    if (pw <= 0 || width() <= 0) {
        update();
        return;
    }
    // Pane pixels to the widget's, rounded outward.
    const double scale = double(width()) / pw;
    const int x0 = int(std::floor(r.left * scale)) - 1, y0 = int(std::floor(r.top * scale)) - 1;
    const int x1 = int(std::ceil(r.right * scale)) + 1, y1 = int(std::ceil(r.bottom * scale)) + 1;
    update(QRect(x0, y0, x1 - x0, y1 - y0));
}

void CStaticView::SetNavigator(const QRectF& region, double aspect)
{
    if (region == m_region && aspect == m_aspect)
        return;
    m_region = region;
    m_aspect = aspect > 0 ? aspect : 4.0 / 3.0;
    update();
}

void CStaticView::paintEvent(QPaintEvent*)
{
    emit AboutToPaint();
    QPainter p(this);
    bool drawn = false;
    // Straight from the pane's pixels, under its lock: no copy per frame.
    m_pane.Read([&](const uint8_t* pixels, int stride, int w, int h) {
        if (w <= 0 || h <= 0)
            return;
        QImage image(pixels, w, h, stride, QImage::Format_RGB32);
        image.setDevicePixelRatio(double(w) / width());
        p.drawImage(QPoint(0, 0), image);
        drawn = true;
    });
    if (!drawn) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    if (!m_region.isEmpty())
        PaintNavigator(p);
}

void CStaticView::PaintNavigator(QPainter& p)
{
    // The whole frame as an outline in the bottom right corner, the part
    // on screen filled.
    const double w = std::min(140.0, width() / 5.0), h = w / m_aspect;
    const QRectF whole(width() - w - 10, height() - h - 10, w, h);
    const QRectF part(whole.x() + m_region.x() * w, whole.y() + m_region.y() * h, m_region.width() * w,
                      m_region.height() * h);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(whole, QColor(0, 0, 0, 150));
    p.fillRect(part, QColor(255, 210, 0, 90));
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.drawRect(whole);
    p.setPen(QPen(QColor(255, 210, 0), 1));
    p.drawRect(part);
}

void CStaticView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double ratio = std::max(1.0, devicePixelRatioF());
    const int w = int(std::lround(width() * ratio)), h = int(std::lround(height() * ratio));
    if (w != m_pane.Width() || h != m_pane.Height()) {
        m_pane.Resize(w, h);
        emit Resized();
    }
}

void CStaticView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore();  // the window's
        return;
    }
    const double ratio = std::max(1.0, devicePixelRatioF());
    emit ZoomRequested(std::pow(2.0, event->angleDelta().y() / 480.0), event->position() * ratio);
    event->accept();
}

void CStaticView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pannable) {
        m_dragging = true;
        m_last = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CStaticView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QPointF d = (event->position() - m_last) * ratio;
    m_last = event->position();
    emit PanRequested(d.x(), d.y());
}

void CStaticView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CStaticView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit DoubleClicked();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
