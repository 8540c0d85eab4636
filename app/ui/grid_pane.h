// CGridPane: one view of the "cameras side by side" window. It paints its
// camera's frame at true proportions with its own zoom (Ctrl+wheel about
// the pointer) and pan (drag while zoomed), a caption line under it, "no
// recording" when its camera has none, and a frame around the active view.
// A click makes it active, a double click asks to show it alone.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

class CGridPane : public QWidget {
    Q_OBJECT
public:
    CGridPane(int view, QWidget* parent = nullptr);

    int ViewIndex() const { return m_view; }
    void SetPicture(const QImage& image) { m_image = image, m_message.clear(), update(); }
    // Shown over the last frame's place instead of it ("no recording ...").
    void SetMessage(const QString& text) { m_message = text, update(); }
    void SetCaption(const QString& text);
    void SetActive(bool active);
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom, QPointF about);
    QImage Picture() const { return m_image; }

signals:
    void Activated(int view);
    void AloneRequested(int view);
    void ContextRequested(int view, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRectF PictureArea() const;  // where the frame goes, above the caption
    QRectF FrameRect() const;    // the frame's rectangle with zoom and pan

    const int m_view;
    QImage m_image;
    QString m_caption, m_message;
    bool m_active = false;
    double m_zoom = 1.0;
    QPointF m_pan;  // of the frame's centre from the area's, in pixels
    bool m_dragging = false;
    QPointF m_last;
};
