// CPictureSlider: a horizontal slider painted from a channel picture (a
// played picture left of the thumb) and a thumb picture (another while
// dragged). While the mouse moves the thumb it emits PositionChanging
// (the window's notification 9425); on release PositionReleased (9426).
#pragma once

#include <QImage>
#include <QWidget>

class CDibImage;

class CPictureSlider : public QWidget {
    Q_OBJECT
public:
    explicit CPictureSlider(int id, QWidget* parent = nullptr);

    // played may be null. Not transparent here: the window's channel is opaque.
    // The control takes the channel picture's size. False when a picture
    // is missing.
    bool SetChannelPictures(const CDibImage& channel, const CDibImage* played);
    // Stretches the channel pictures (and the control) to width pixels:
    // the window's slider spans the video pane.
    void StretchTo(int width);
    // Transparent colour key 0xRRGGBB, or -1 for the top-left pixel's.
    bool SetThumbPictures(const CDibImage& thumb, const CDibImage* dragged, int key);
    void SetRange(int min, int max, bool redraw);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetMarginLeft(int m) { m_marginLeft = m; }
    void SetMarginTop(int m) { m_marginTop = m; }
    void SetMarginRight(int m) { m_marginRight = m; }
    void SetMarginBottom(int m) { m_marginBottom = m; }

    // x of the thumb centre for a position, and back.
    int PosToPixel(int pos) const;
    int PixelToPos(int x) const;
    bool MouseDown() const { return m_mouseDown; }
    // The keyboard modifiers of the last release (Shift asks for an exact seek).
    Qt::KeyboardModifiers ReleaseModifiers() const { return m_releaseModifiers; }

signals:
    void PositionChanging(int id, int pos);
    void PositionReleased(int id, int pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int UsableLength() const;
    void MoveTo(int x);

    int m_id;
    int m_min = 0, m_max = 100, m_pos = 0;
    int m_width = 0, m_height = 0;
    int m_marginLeft = 0, m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0;
    int m_dragOffset = 0;
    bool m_mouseDown = false;
    Qt::KeyboardModifiers m_releaseModifiers;
    QImage m_channel, m_played, m_thumb, m_thumbDragged;
};
