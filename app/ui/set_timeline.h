// CSetTimeline: the timeline under the Clips panel: one lane per camera,
// its clips as bars coloured by their integrity, failed frames as red
// ticks, the gaps hatched, the overlaps marked above the bars, each clip's
// activity heat as a thin band along the foot of its bar, and the playing
// position as a line. A click on a lane asks for that camera's
// clip at that time; the wheel zooms about the pointer, from the whole set
// down to a minute; a drag moves the view.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "app/set/set_clip.h"
#include "app/set/set_ranges.h"
#include "app/set/timeline_layout.h"
#include "app/ui/lane_heat.h"
#include "app/ui/set_activity.h"

class CSetTimeline : public QWidget {
    Q_OBJECT
public:
    explicit CSetTimeline(QWidget* parent = nullptr);

    // New clips and lanes; the view shows the whole set when the clips are
    // another list than before.
    void SetClips(const std::vector<SET_CLIP>& clips, const std::vector<CAMERA_LANE>& lanes);
    // New states of clips of the same list (index, clip): repaints their
    // bars only, or the whole when many changed.
    void UpdateClips(const std::vector<std::pair<size_t, SET_CLIP>>& clips);
    // Each clip's activity scores, by its index in SetClips (null: none
    // yet); new clips drop them.
    void SetHeat(std::vector<ACTIVITY_SCORES> perClip);
    ACTIVITY_SCORES HeatOf(size_t clip) const;
    // The playing position (ms since 1970 UTC), -1 for none.
    void SetPosition(int64_t ms);
    int64_t Position() const { return m_position; }
    CTimelineLayout& Layout() { return m_layout; }
    // The lane's camera at a point of the widget, "" outside the lanes.
    QString CameraAt(const QPoint& p);

    QSize sizeHint() const override;

signals:
    void LaneClicked(const QString& camera, qint64 ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PlaceAxis();
    // The part of the widget a clip's bar covers: empty when it is not
    // drawn, none when its lane is unknown.
    std::optional<QRect> BarRect(const SET_CLIP& clip) const;
    // The clip's heat columns in the view, made again only when the view
    // or the scores changed.
    const std::vector<HEAT_COLUMN>& HeatColumns(size_t clip, int right);

    std::vector<SET_CLIP> m_clips;
    std::vector<CAMERA_LANE> m_lanes;
    CTimelineLayout m_layout;
    struct HEAT {
        ACTIVITY_SCORES scores;
        bool drawn = false;
        int64_t viewStart = 0, viewEnd = 0;
        int right = 0;
        std::vector<HEAT_COLUMN> columns;
    };
    std::vector<HEAT> m_heat;  // by clip
    int64_t m_position = -1;
    QPoint m_pressAt;
    int64_t m_pressViewStart = 0;
    bool m_dragging = false;
};
