// CSetTimeline.
#include "app/ui/set_timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "app/info/panel_time.h"
#include "app/ui/activity_strip.h"

namespace {

constexpr int kLabelWidth = 56;
constexpr int kAxisHeight = 18;
constexpr int kLaneHeight = 22;
// Also used to inset the heat band from the bar's foot.
constexpr int kBarInset = 4;   // the bar's margin above and below in its lane
constexpr int kHeatBand = 4;   // the heat's rows at the bar's foot

// NotChecked, and any value not listed, is grey.
QColor StateColour(ClipIntegrity state)
{
    switch (state) {
    case ClipIntegrity::Intact: return QColor(90, 160, 90);
    case ClipIntegrity::FramesFailed: return QColor(200, 150, 60);
    case ClipIntegrity::Damaged: return QColor(150, 40, 40);
    case ClipIntegrity::Checking: return QColor(120, 140, 190);
    case ClipIntegrity::NotChecked: break;
    }
    return QColor(150, 150, 150);
}

}  // namespace

CSetTimeline::CSetTimeline(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("setTimeline"));
    // Room for the axis and one lane.
    setMinimumHeight(kAxisHeight + kLaneHeight + 4);
    setMouseTracking(false);
}

QSize CSetTimeline::sizeHint() const
{
    // The hinted height keeps room for at least three lanes.
    return QSize(480, kAxisHeight + kLaneHeight * std::max<int>(int(m_lanes.size()), 3) + 4);
}

void CSetTimeline::SetClips(const std::vector<SET_CLIP>& clips, const std::vector<CAMERA_LANE>& lanes)
{
    // Same clips keep the heat and the view; new clips reset the heat and refit the view to the
    // timed clips.
    const bool fresh = !SameClips(m_clips, clips);
    m_clips = clips;
    m_lanes = lanes;
    if (fresh || m_heat.size() != m_clips.size())
        m_heat.assign(m_clips.size(), HEAT{});
    if (fresh) {
        int64_t first = INT64_MAX, last = INT64_MIN;
        for (const SET_CLIP& c : m_clips) {
            if (!c.haveTime)
                continue;
            first = std::min(first, c.startMs);
            last = std::max(last, c.EndMs());
        }
        // With no timed clip first stays above last and the old extent is kept.
        if (first <= last)
            m_layout.SetExtent(first, last);
        updateGeometry();
    }
    PlaceAxis();
    update();
}

void CSetTimeline::UpdateClips(const std::vector<std::pair<size_t, SET_CLIP>>& clips)
{
    // Past a few bars one repaint costs less than the region of them all.
    constexpr size_t kFewBars = 16;
    // Placed first so BarRect measures against the present width.
    PlaceAxis();
    bool whole = clips.size() > kFewBars;
    for (const auto& [i, clip] : clips) {
        if (i >= m_clips.size())
            continue;
        m_clips[i] = clip;
        if (whole)
            continue;
        const std::optional<QRect> bar = BarRect(clip);
        // A clip whose camera has no lane cannot be located, so everything is repainted.
        if (!bar)
            whole = true;
        else if (!bar->isEmpty())
            update(*bar);
    }
    if (whole)
        update();
}

std::optional<QRect> CSetTimeline::BarRect(const SET_CLIP& clip) const
{
    // An untimed clip has nothing drawn, so an empty rect (nothing to repaint) rather than nullopt
    // (repaint all).
    if (!clip.haveTime)
        return QRect();
    for (size_t l = 0; l < m_lanes.size(); ++l) {
        if (m_lanes[l].name != clip.cameraName)
            continue;
        // The bar with its failed-frame ticks, a pixel either side.
        const double a = std::max(m_layout.XOf(clip.startMs), double(kLabelWidth)) - 2;
        const double b = std::min(m_layout.XOf(clip.EndMs()), double(width())) + 2;
        return b > a ? QRectF(a, m_layout.LaneTop(int(l)), b - a + 1, kLaneHeight).toAlignedRect() : QRect();
    }
    return std::nullopt;
}

void CSetTimeline::SetHeat(std::vector<ACTIVITY_SCORES> perClip)
{
    // Pads with nulls or cuts to the clip count; m_heat has that size after SetClips.
    perClip.resize(m_clips.size());
    bool changed = false;
    for (size_t i = 0; i < m_heat.size(); ++i) {
        if (m_heat[i].scores != perClip[i]) {
            // A fresh HEAT drops the cached columns of the old scores.
            m_heat[i] = HEAT{};
            m_heat[i].scores = std::move(perClip[i]);
            changed = true;
        }
    }
    if (changed)
        update();
}

ACTIVITY_SCORES CSetTimeline::HeatOf(size_t clip) const
{
    return clip < m_heat.size() ? m_heat[clip].scores : nullptr;
}

// Only called for clips with scores; columns are rebuilt when the view or the right edge changed
// since they were made.
const std::vector<HEAT_COLUMN>& CSetTimeline::HeatColumns(size_t clip, int right)
{
    HEAT& h = m_heat[clip];
    if (!h.drawn || h.viewStart != m_layout.ViewStart() || h.viewEnd != m_layout.ViewEnd() || h.right != right) {
        h.columns = LaneHeat(m_clips[clip], *h.scores, m_layout, kLabelWidth, right);
        h.drawn = true;
        h.viewStart = m_layout.ViewStart(), h.viewEnd = m_layout.ViewEnd(), h.right = right;
    }
    return h.columns;
}

void CSetTimeline::SetPosition(int64_t ms)
{
    if (ms == m_position)
        return;
    m_position = ms;
    update();
}

void CSetTimeline::PlaceAxis()
{
    // The axis is at least one pixel wide, even in a narrow widget.
    m_layout.SetAxis(kLabelWidth, std::max(width() - kLabelWidth - 4, 1));
    m_layout.SetLanes(int(m_lanes.size()), kAxisHeight, kLaneHeight);
}

void CSetTimeline::resizeEvent(QResizeEvent*) { PlaceAxis(); }

QString CSetTimeline::CameraAt(const QPoint& p)
{
    PlaceAxis();
    const int lane = m_layout.LaneAt(p.y());
    return lane >= 0 && p.x() >= kLabelWidth ? QString::fromStdString(m_lanes[size_t(lane)].name) : QString();
}

void CSetTimeline::paintEvent(QPaintEvent*)
{
    PlaceAxis();
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int right = width() - 4;
    // Times off the view are clamped to the axis ends.
    auto x = [&](int64_t ms) { return std::clamp(m_layout.XOf(ms), double(kLabelWidth), double(right)); };

    // The axis: the view's first and last time.
    p.setPen(palette().text().color());
    // Times are given in seconds.
    const QString from = QString::fromStdString(FormatRecordingTime(m_layout.ViewStart() / 1000, 0)).trimmed();
    const QString to = QString::fromStdString(FormatRecordingTime(m_layout.ViewEnd() / 1000, 0)).trimmed();
    p.drawText(QRect(kLabelWidth, 0, right - kLabelWidth, kAxisHeight), Qt::AlignLeft | Qt::AlignVCenter, from);
    p.drawText(QRect(kLabelWidth, 0, right - kLabelWidth, kAxisHeight), Qt::AlignRight | Qt::AlignVCenter, to);

    for (size_t l = 0; l < m_lanes.size(); ++l) {
        const CAMERA_LANE& lane = m_lanes[l];
        const int top = int(m_layout.LaneTop(int(l)));
        p.setPen(palette().text().color());
        p.drawText(QRect(2, top, kLabelWidth - 4, kLaneHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(lane.name));
        p.fillRect(QRectF(kLabelWidth, top + 1, right - kLabelWidth, kLaneHeight - 2), palette().alternateBase());
        for (const TIME_RANGE& g : lane.gaps) {
            const double a = x(g.startMs), b = x(g.endMs);
            if (b > a)
                p.fillRect(QRectF(a, top + 3, b - a, kLaneHeight - 6), QBrush(QColor(200, 80, 80), Qt::BDiagPattern));
        }
        for (const size_t i : lane.clips) {
            const SET_CLIP& c = m_clips[i];
            if (!c.haveTime || c.EndMs() < m_layout.ViewStart() || c.startMs > m_layout.ViewEnd())
                continue;
            // A bar is at least one pixel wide, so a short clip still shows.
            const double a = x(c.startMs), b = std::max(x(c.EndMs()), a + 1);
            // In whole pixels, so that the heat's clip is the bar's very pixels.
            const QRect bar = QRectF(a, top + kBarInset, b - a, kLaneHeight - 2 * kBarInset).toRect();
            p.fillRect(bar, StateColour(c.check.state));
            if (i < m_heat.size() && m_heat[i].scores) {
                p.save();
                p.setClipRect(bar);
                for (const HEAT_COLUMN& h : HeatColumns(i, right))
                    p.fillRect(h.x, top + kLaneHeight - kBarInset - kHeatBand, 1, kHeatBand, ActivityHeatColour(h.score));
                p.restore();
            }
            p.setPen(QColor(230, 0, 0));
            for (const uint32_t f : c.check.failedFrames) {
                // One red tick per failed frame, at that frame's time.
                const double fx = x(FrameTimeMs(c, f));
                p.drawLine(QPointF(fx, top + 2), QPointF(fx, top + kLaneHeight - 2));
            }
        }
        for (const SET_OVERLAP& o : lane.overlaps) {
            const double a = x(o.range.startMs), b = std::max(x(o.range.endMs), a + 1);
            p.fillRect(QRectF(a, top + 1, b - a, 3), QColor(230, 140, 0));
        }
    }
    // A position of -1, or any time outside the view, draws no marker.
    if (m_position >= m_layout.ViewStart() && m_position <= m_layout.ViewEnd()) {
        p.setPen(QPen(QColor(0, 80, 220), 2));
        const double px = m_layout.XOf(m_position);
        p.drawLine(QPointF(px, kAxisHeight - 2), QPointF(px, height()));
    }
}

void CSetTimeline::wheelEvent(QWheelEvent* event)
{
    PlaceAxis();
    // 120 units per wheel notch; less than one notch does nothing.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    // Zooms about the time under the cursor: two notches in give 3.0, two out give 1/3.
    m_layout.ZoomAbout(m_layout.MsAt(event->position().x()), steps > 0 ? 1.5 * steps : 1.0 / (1.5 * -steps));
    update();
    event->accept();
}

void CSetTimeline::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->pos();
    m_pressViewStart = m_layout.ViewStart();
    m_dragging = false;
}

void CSetTimeline::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int dx = event->pos().x() - m_pressAt.x();
    // Under 4 pixels the press still counts as a click.
    if (!m_dragging && std::abs(dx) < 4)
        return;
    m_dragging = true;
    PlaceAxis();
    // Span over axis width: 3 600 000 ms across 600 px is 6 000 ms per pixel, so a 10 px drag
    // right moves the view 60 000 ms earlier; the offset is taken from the start at the press, so
    // moves do not add up.
    const int64_t perPixel = (m_layout.ViewEnd() - m_layout.ViewStart()) / std::max(width() - kLabelWidth - 4, 1);
    m_layout.Pan(m_pressViewStart - dx * perPixel - m_layout.ViewStart());
    update();
}

void CSetTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    // A release that ends a drag, or of another button, opens nothing.
    if (m_dragging || event->button() != Qt::LeftButton)
        return;
    const QString camera = CameraAt(event->pos());
    if (!camera.isEmpty())
        emit LaneClicked(camera, qint64(m_layout.MsAt(event->pos().x())));
}
