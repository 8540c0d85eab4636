// CViewControl: the window's side of the view transform. Holds the chosen
// aspect mode, zoom, pan and display adjustments, hands them to the render
// path and asks for the held frame to be drawn again. Positions are in the
// pane's device pixels.
#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>

#include "app/render/render_path.h"

class CViewControl : public QObject {
    Q_OBJECT
public:
    // repaint: draws the held frame again (on the window's thread).
    CViewControl(CRenderPath& render, std::function<void()> repaint, QObject* parent = nullptr);

    VIEW_SETTINGS Settings() const { return m_view; }
    AspectMode Mode() const { return m_view.state.mode; }
    void SetMode(AspectMode mode);
    const DISPLAY_ADJUST& Adjust() const { return m_view.adjust; }
    void SetAdjust(const DISPLAY_ADJUST& adjust);

    void ZoomIn();
    void ZoomOut();
    // The whole frame in the pane (zoom 1).
    void ZoomFit();
    // One frame sample per device pixel (rows).
    void OneToOne();
    // Multiplies the zoom, keeping the sample under pos where it is.
    void ZoomAt(double factor, QPointF pos);
    void PanBy(double dx, double dy);
    bool Zoomed() const { return m_view.state.zoom > 1.0; }

    // The geometry of the held frame in the pane; false when none is held.
    bool Geometry(VIEW_GEOMETRY* geometry, VIEW_FRAME* frame = nullptr) const;
    // The part of the frame on screen, 0..1 of its width and height.
    QRectF VisibleRegion() const;

signals:
    void Changed();

private:
    void Apply();

    CRenderPath& m_render;
    std::function<void()> m_repaint;
    VIEW_SETTINGS m_view;
};
