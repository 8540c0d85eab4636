// CActivityRegion: the region's frame over the picture.
#include "app/ui/activity_region.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/render/pane_image.h"
#include "app/render/render_path.h"

// Starts hidden and stays so until SetRegion gets a non-empty region. It is transparent to the
// mouse and paints no background, so only the frame's lines cover the picture and every click
// still reaches the pane. The event filter on the pane keeps this widget the pane's size after
// each resize.
CActivityRegion::CActivityRegion(QWidget* pane, const CPaneImage& image) : QWidget(pane), m_pane(pane), m_image(image)
{
    setObjectName("activityRegion");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(pane->rect());
    pane->installEventFilter(this);
    hide();
}

// Only the pane's resizes are acted on. The base result is returned, so the filter never swallows
// the event and the pane still handles its own resize.
bool CActivityRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane && event->type() == QEvent::Resize)
        setGeometry(m_pane->rect());
    return QWidget::eventFilter(watched, event);
}

// With a placement, the view's rectangle in device pixels is divided by the device pixel ratio (at
// least 1) to get pane pixels. For example, (200,100,1600,900) at ratio 2 becomes
// (100,50,800,450). Without one, the pane's size is scaled by (iw-2)/iw, so an 800-wide pane over
// an 800-wide image gives 798. The 1x1 floor keeps the divisions in ToPicture from dividing by
// zero.
QRectF CActivityRegion::PictureRect() const
{
    QRectF placed;
    // The placement is used only when it is set, returns true and gives a positive width and
    // height; otherwise the pane-filling estimate below applies.
    if (m_placement && m_placement(&placed) && placed.width() > 0 && placed.height() > 0) {
        const double ratio = std::max(1.0, m_pane->devicePixelRatioF());
        return QRectF(placed.x() / ratio, placed.y() / ratio, placed.width() / ratio, placed.height() / ratio);
    }
    // The render path fills the pane's image but for its last two pixels.
    double w = m_pane->width(), h = m_pane->height();
    const int iw = m_image.Width(), ih = m_image.Height();
    // For images of two pixels or less on a side, the pane's own size is used unscaled.
    if (iw > 2 && ih > 2) {
        w = w * (iw - 2) / iw;
        h = h * (ih - 2) / ih;
    }
    return QRectF(0, 0, std::max(1.0, w), std::max(1.0, h));
}

// A pane point is offset by the picture's origin and divided by its size. With picture
// (100,50,800,450), point (500,275) gives (0.5,0.5). A point left of the picture clamps to x 0.
QPointF CActivityRegion::ToPicture(const QPointF& point) const
{
    const QRectF r = PictureRect();
    return QPointF(std::clamp((point.x() - r.left()) / r.width(), 0.0, 1.0),
                   std::clamp((point.y() - r.top()) / r.height(), 0.0, 1.0));
}

ACTIVITY_ROI CActivityRegion::ToPixels(const QRectF& region, int width, int height)
{
    ACTIVITY_ROI roi;
    // For an empty region or a non-positive picture size, a default-built ACTIVITY_ROI is returned
    // unchanged.
    if (region.isEmpty() || width <= 0 || height <= 0)
        return roi;
    const int crop = CRenderPath::SourceCrop(width, height);
    const int rows = height - crop;
    const int x0 = int(std::floor(region.left() * width)), x1 = int(std::ceil(region.right() * width));
    const int y0 = crop + int(std::floor(region.top() * rows)), y1 = crop + int(std::ceil(region.bottom() * rows));
    roi.x = std::clamp(x0, 0, width - 1);
    roi.y = std::clamp(y0, 0, height - 1);
    // Clamping the far edge to at least x+1 keeps the result one pixel wide even when the region
    // collapses at the picture's right edge.
    roi.width = std::clamp(x1, roi.x + 1, width) - roi.x;
    roi.height = std::clamp(y1, roi.y + 1, height) - roi.y;
    return roi;
}

// normalized() flips a rectangle given with negative width or height, such as one dragged up and
// left. An empty result is stored as a null rectangle and hides the frame. raise() puts the frame
// above the pane's other children.
void CActivityRegion::SetRegion(const QRectF& region)
{
    m_region = region.normalized();
    if (m_region.isEmpty()) {
        m_region = QRectF();
        hide();
        return;
    }
    raise();
    show();
    update();
}

// The region's fractions are mapped onto PictureRect. The same inset rectangle is drawn twice, a
// 3-pixel black line and then a 1-pixel yellow one on top, so the frame shows a light line with
// dark edges on both bright and dark pictures.
void CActivityRegion::paintEvent(QPaintEvent*)
{
    if (m_region.isEmpty())
        return;
    const QRectF pic = PictureRect();
    const QRectF r(pic.left() + m_region.left() * pic.width(), pic.top() + m_region.top() * pic.height(),
                   m_region.width() * pic.width(),
                   m_region.height() * pic.height());
    QPainter p(this);
    p.setPen(QPen(QColor(0, 0, 0), 3));
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(QColor(0xFF, 0xD0, 0x20), 1));
    p.drawRect(r.adjusted(1, 1, -1, -1));
}
