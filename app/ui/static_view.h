// CStaticView: the video pane. Shows the render path's pane image, which
// holds the widget's device pixels (HiDPI: one image pixel per physical
// pixel) and follows the widget's size. Ctrl+wheel, drags and double
// clicks become zoom, pan and full-screen requests; a plain wheel is left
// to the window. A small navigator shows the part of the frame on screen.
#pragma once

#include <QPoint>
#include <QRectF>
#include <QWidget>

class CPaneImage;

class CStaticView : public QWidget {
    Q_OBJECT
public:
    CStaticView(CPaneImage& pane, QWidget* parent = nullptr);

    // The pane as it is now, at its own pixel size.
    QImage PaneSnapshot() const;
    // The navigator: the region (0..1) of a frame of display aspect aspect
    // on screen; an empty region hides it.
    void SetNavigator(const QRectF& region, double aspect);
    // Repaints what the pane image changed since the last call.
    void UpdateChanged();
    // Drags pan only while zoomed.
    void SetPannable(bool on) { m_pannable = on; }

signals:
    // The pane image has the new size; the frame should be drawn again.
    void Resized();
    // Positions and distances in device pixels of the pane.
    void ZoomRequested(double factor, QPointF pos);
    void PanRequested(double dx, double dy);
    void DoubleClicked();
    // Before each paint: the frame on screen may have changed.
    void AboutToPaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PaintNavigator(class QPainter& p);

    CPaneImage& m_pane;
    QRectF m_region;
    double m_aspect = 4.0 / 3.0;
    bool m_pannable = false;
    bool m_dragging = false;
    QPointF m_last;
};
