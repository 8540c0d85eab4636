// CActivityStrip: the heat band over the slider's foot.
#include "app/ui/activity_strip.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "app/activity/activity_model.h"
#include "app/ui/picture_slider.h"

namespace {

// Four rows of heat over two rows of segments; Place gives the strip their sum, 6 rows.
constexpr int kHeatRows = 4, kSegmentRows = 2;

}  // namespace

// t scales score 200 to 255 and caps there, so every score from 200 up gets the same colour. Score
// 0 is (32,32,96); score 100 gives t 127 and (222,95,54). The upper half keeps red at 0xE0 and
// raises green. A no-picture score is grey.
QColor ActivityHeatColour(uint16_t score)
{
    if (score == kNoActivityScore)
        return QColor(0x40, 0x40, 0x40);
    const int t = std::min(255, int(score) * 255 / 200);
    if (t < 128)
        return QColor(0x20 + t * 3 / 2, 0x20 + t / 2, 0x60 - t / 3);
    return QColor(0xE0, 0x60 + (t - 128), 0x10);
}

// Hidden until SetHeat brings scores. The filter on the slider re-places the strip at the slider's
// foot on each resize.
CActivityStrip::CActivityStrip(CPictureSlider* slider) : QWidget(slider), m_slider(slider)
{
    setObjectName("activityStrip");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    Place();
    slider->installEventFilter(this);
    hide();
}

// Covers the slider's bottom six rows at full width; a slider shorter than six rows is covered
// whole from its top.
void CActivityStrip::Place()
{
    const int h = kHeatRows + kSegmentRows;
    setGeometry(0, std::max(0, m_slider->height() - h), m_slider->width(), std::min(h, m_slider->height()));
}

bool CActivityStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && event->type() == QEvent::Resize)
        Place();
    return QWidget::eventFilter(watched, event);
}

// Slider positions 0 and 100 mark the first and last frames, and frames in between are spread
// linearly. With left 10, right 410 and 101 frames, frame 50 lands at 10+50*400/100 = 210. Frames
// outside the range clamp, and with one score or none every frame maps to left.
int CActivityStrip::FramePixel(int64_t frame) const
{
    const int left = m_slider->PosToPixel(0), right = m_slider->PosToPixel(100);
    const int64_t n = int64_t(m_scores.size());
    if (n <= 1)
        return left;
    return left + int(std::clamp<int64_t>(frame, 0, n - 1) * (right - left) / (n - 1));
}

// Both lists are replaced. With no scores the segments are still kept, but the strip hides.
void CActivityStrip::SetHeat(std::vector<uint16_t> scores, std::vector<ACTIVITY_SEGMENT> segments)
{
    m_scores = std::move(scores);
    m_segments = std::move(segments);
    if (m_scores.empty()) {
        hide();
        return;
    }
    raise();
    show();
    update();
}

// Only the segments change and a repaint is asked for; a hidden strip stays hidden.
void CActivityStrip::SetSegments(std::vector<ACTIVITY_SEGMENT> segments)
{
    m_segments = std::move(segments);
    update();
}

void CActivityStrip::Clear()
{
    SetHeat({}, {});
}

// Each column takes a run of frames. With 1001 frames over 400 columns, column 0 covers frames
// 0..1 and column 1 covers 2..4. With fewer frames than columns, to equals from, so each column
// shows one frame. No-picture scores never win the maximum, and a column holding only those stays
// grey.
void CActivityStrip::paintEvent(QPaintEvent*)
{
    if (m_scores.empty())
        return;
    QPainter p(this);
    const int left = FramePixel(0), right = FramePixel(int64_t(m_scores.size()) - 1);
    // Per column the highest score of the frames it covers.
    const int64_t n = int64_t(m_scores.size());
    for (int x = left; x <= right; ++x) {
        // A span of at least 1 avoids a division by zero when all frames fall on one column.
        const int64_t span = std::max(1, right - left);
        const int64_t from = int64_t(x - left) * (n - 1) / span;
        const int64_t to = std::max(from, int64_t(x - left + 1) * (n - 1) / span - 1);
        uint16_t top = kNoActivityScore;
        for (int64_t f = from; f <= std::min(to, n - 1); ++f) {
            if (m_scores[size_t(f)] != kNoActivityScore && (top == kNoActivityScore || m_scores[size_t(f)] > top))
                top = m_scores[size_t(f)];
        }
        p.fillRect(x, 0, 1, kHeatRows, ActivityHeatColour(top));
    }
    // A dark bed under the whole row; each segment is then drawn over it at least one pixel wide,
    // so one-frame segments stay visible.
    p.fillRect(left, kHeatRows, right - left + 1, kSegmentRows, QColor(0x20, 0x20, 0x20));
    for (const ACTIVITY_SEGMENT& s : m_segments) {
        const int a = FramePixel(s.first), b = FramePixel(s.last);
        p.fillRect(a, kHeatRows, std::max(1, b - a + 1), kSegmentRows, QColor(0xFF, 0xD0, 0x20));
    }
}
