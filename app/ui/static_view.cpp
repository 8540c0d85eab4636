// CStaticView.
#include "app/ui/static_view.h"

#include <QImage>
#include <QPainter>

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

void CStaticView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QImage image = PaneSnapshot();
    if (image.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    image.setDevicePixelRatio(double(image.width()) / width());
    p.drawImage(QPoint(0, 0), image);
}
