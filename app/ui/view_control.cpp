// CViewControl.
#include "app/ui/view_control.h"

#include <algorithm>
#include <cmath>

namespace {
const double kStep = std::sqrt(2.0);
}

CViewControl::CViewControl(CRenderPath& render, std::function<void()> repaint, QObject* parent)
    : QObject(parent), m_render(render), m_repaint(std::move(repaint)), m_view(render.View())
{
}

void CViewControl::Apply()
{
    VIEW_FRAME f;
    if (m_render.HeldViewFrame(&f))
        ClampView(m_view.state, f);
    m_render.SetView(m_view);
    if (m_repaint)
        m_repaint();
    emit Changed();
}

void CViewControl::SetMode(AspectMode mode)
{
    m_view.state = VIEW_STATE{};
    m_view.state.mode = mode;
    Apply();
}

void CViewControl::SetAdjust(const DISPLAY_ADJUST& adjust)
{
    m_view.adjust = adjust.Clamped();
    Apply();
}

bool CViewControl::Geometry(VIEW_GEOMETRY* g, VIEW_FRAME* frame) const
{
    VIEW_FRAME f;
    if (!m_render.HeldViewFrame(&f))
        return false;
    *g = ComputeViewGeometry(m_view.state, f.srcW, f.srcH, f.aspect, f.areaW, f.areaH);
    if (frame)
        *frame = f;
    return g->w > 0 && g->h > 0;
}

void CViewControl::ZoomAt(double factor, QPointF pos)
{
    VIEW_FRAME f;
    if (!m_render.HeldViewFrame(&f))
        return;
    ZoomAbout(m_view.state, f, m_view.state.zoom * factor, pos.x(), pos.y());
    Apply();
}

void CViewControl::ZoomIn()
{
    VIEW_FRAME f;
    if (m_render.HeldViewFrame(&f))
        ZoomAt(kStep, QPointF(f.areaW / 2.0, f.areaH / 2.0));
}

void CViewControl::ZoomOut()
{
    VIEW_FRAME f;
    if (m_render.HeldViewFrame(&f))
        ZoomAt(1.0 / kStep, QPointF(f.areaW / 2.0, f.areaH / 2.0));
}

void CViewControl::ZoomFit()
{
    m_view.state.zoom = 1.0;
    m_view.state.centerX = m_view.state.centerY = 0.5;
    Apply();
}

void CViewControl::OneToOne()
{
    VIEW_FRAME f;
    if (!m_render.HeldViewFrame(&f))
        return;
    ZoomAbout(m_view.state, f, OneToOneZoom(m_view.state.mode, f), f.areaW / 2.0, f.areaH / 2.0);
    Apply();
}

void CViewControl::PanBy(double dx, double dy)
{
    VIEW_FRAME f;
    if (!m_render.HeldViewFrame(&f) || !Zoomed())
        return;
    ::PanBy(m_view.state, f, dx, dy);
    Apply();
}

QRectF CViewControl::VisibleRegion() const
{
    VIEW_GEOMETRY g;
    VIEW_FRAME f;
    if (!Geometry(&g, &f))
        return {};
    const double x0 = std::max(0.0, -g.x / g.w), y0 = std::max(0.0, -g.y / g.h);
    const double x1 = std::min(1.0, (f.areaW - g.x) / g.w), y1 = std::min(1.0, (f.areaH - g.y) / g.h);
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}
