// CStaticView: the video pane. Shows the render path's pane image; the
// image may hold more pixels than the widget (HiDPI), and is then shown at
// the screen's device pixel ratio.
#pragma once

#include <QWidget>

class CPaneImage;

class CStaticView : public QWidget {
    Q_OBJECT
public:
    CStaticView(CPaneImage& pane, QWidget* parent = nullptr);

    // The pane as it is now, at its own pixel size.
    QImage PaneSnapshot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CPaneImage& m_pane;
};
