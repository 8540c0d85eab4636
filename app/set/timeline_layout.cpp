// CTimelineLayout.
#include "app/set/timeline_layout.h"

#include <algorithm>
#include <cmath>

void CTimelineLayout::SetExtent(int64_t firstMs, int64_t lastMs)
{
    m_first = firstMs;
    m_last = std::max(lastMs, firstMs + kMinSpanMs);
    ShowAll();
}

void CTimelineLayout::SetAxis(double left, double width)
{
    m_left = left;
    m_width = std::max(width, 1.0);
}

void CTimelineLayout::SetLanes(int count, double top, double laneHeight)
{
    m_lanes = std::max(count, 0);
    m_top = top;
    m_laneHeight = std::max(laneHeight, 1.0);
}

void CTimelineLayout::ShowAll()
{
    m_viewStart = m_first;
    m_viewEnd = m_last;
}

void CTimelineLayout::Clamp()
{
    const int64_t extent = m_last - m_first;
    int64_t span = std::clamp<int64_t>(m_viewEnd - m_viewStart, kMinSpanMs, extent);
    m_viewStart = std::clamp<int64_t>(m_viewStart, m_first, m_last - span);
    m_viewEnd = m_viewStart + span;
}

void CTimelineLayout::ZoomAbout(int64_t ms, double factor)
{
    if (!(factor > 0))
        return;
    const double span = double(m_viewEnd - m_viewStart);
    const double newSpan = std::clamp(span / factor, double(kMinSpanMs), double(m_last - m_first));
    const double at = span > 0 ? double(ms - m_viewStart) / span : 0.5;
    m_viewStart = ms - int64_t(std::llround(at * newSpan));
    m_viewEnd = m_viewStart + int64_t(std::llround(newSpan));
    Clamp();
}

void CTimelineLayout::Pan(int64_t deltaMs)
{
    m_viewStart += deltaMs;
    m_viewEnd += deltaMs;
    Clamp();
}

double CTimelineLayout::XOf(int64_t ms) const
{
    return m_left + double(ms - m_viewStart) * m_width / double(m_viewEnd - m_viewStart);
}

int64_t CTimelineLayout::MsAt(double x) const
{
    return m_viewStart + int64_t(std::llround((x - m_left) * double(m_viewEnd - m_viewStart) / m_width));
}

int CTimelineLayout::LaneAt(double y) const
{
    if (y < m_top)
        return -1;
    const int lane = int((y - m_top) / m_laneHeight);
    return lane < m_lanes ? lane : -1;
}

int64_t FrameTimeMs(const SET_CLIP& clip, uint32_t frame)
{
    if (clip.frames <= 0)
        return clip.startMs;
    return clip.startMs + int64_t(frame) * clip.durationMs / clip.frames;
}

int64_t FrameAtMs(const SET_CLIP& clip, int64_t ms)
{
    if (clip.frames <= 0 || clip.durationMs <= 0)
        return 0;
    // The last frame whose time (FrameTimeMs, rounded down) is at or
    // before ms, so that a frame's own time leads back to it.
    const int64_t t = ms - clip.startMs;
    if (t < 0)
        return 0;
    const int64_t f = ((t + 1) * clip.frames - 1) / clip.durationMs;
    return std::clamp<int64_t>(f, 0, clip.frames - 1);
}
