// CTimelineLayout: the timeline's geometry without widgets: which span of
// recording time the lanes show, how times map to x and back, which lane a
// y falls in, zoom from the whole set down to a minute, and where a failed
// frame of a clip lies in time.
#pragma once

#include <cstdint>

#include "app/set/set_clip.h"

class CTimelineLayout {
public:
    static constexpr int64_t kMinSpanMs = 60000;  // the closest zoom: one minute

    // The whole set's first and last time; the view shows all of it.
    void SetExtent(int64_t firstMs, int64_t lastMs);
    // Pixels of the lanes' time axis: x from left to left + width.
    void SetAxis(double left, double width);
    // Lanes from top, each laneHeight pixels.
    void SetLanes(int count, double top, double laneHeight);

    int64_t ViewStart() const { return m_viewStart; }
    int64_t ViewEnd() const { return m_viewEnd; }
    int64_t ExtentStart() const { return m_first; }
    int64_t ExtentEnd() const { return m_last; }

    // Zooms by factor (> 1 closer) keeping time ms at its x; the span stays
    // between a minute and the whole extent, and inside the extent.
    void ZoomAbout(int64_t ms, double factor);
    void ShowAll();
    // Moves the view by deltaMs, kept inside the extent.
    void Pan(int64_t deltaMs);

    double XOf(int64_t ms) const;
    int64_t MsAt(double x) const;
    // The lane at y, or -1.
    int LaneAt(double y) const;
    double LaneTop(int lane) const { return m_top + lane * m_laneHeight; }
    double LaneHeight() const { return m_laneHeight; }

private:
    void Clamp();

    int64_t m_first = 0, m_last = kMinSpanMs;
    int64_t m_viewStart = 0, m_viewEnd = kMinSpanMs;
    double m_left = 0, m_width = 1;
    int m_lanes = 0;
    double m_top = 0, m_laneHeight = 1;
};

// The time of video frame `frame` of a clip, spread evenly over its span.
int64_t FrameTimeMs(const SET_CLIP& clip, uint32_t frame);
// The video frame of a clip shown at time ms (clamped to the clip).
int64_t FrameAtMs(const SET_CLIP& clip, int64_t ms);
