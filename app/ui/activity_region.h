// CActivityRegion: the activity scan's region of interest shown as a frame
// over the picture. A child of the video pane that lets every mouse event
// through; the region is kept as fractions of the picture, so that it maps
// to the clip's pixels whatever the pane's size.
#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>

#include "app/activity/activity_model.h"

class CPaneImage;

class CActivityRegion : public QWidget {
public:
    // image: the pixels the pane shows.
    CActivityRegion(QWidget* pane, const CPaneImage& image);

    // The region in fractions 0..1 of the picture; empty hides the frame.
    void SetRegion(const QRectF& region);
    QRectF Region() const { return m_region; }
    // Where the view puts the whole picture in the pane's device pixels
    // (zoomed, panned, letterboxed); false when it holds none.
    void SetPlacement(std::function<bool(QRectF*)> placement) { m_placement = std::move(placement); }

    // Where the picture is in the pane's pixels, and a pane point as a
    // fraction of the picture (clamped to it).
    QRectF PictureRect() const;
    QPointF ToPicture(const QPointF& point) const;
    // The region in the pixels of a picture of width x height (the rows the
    // pane does not show at the top of PAL pictures included).
    static ACTIVITY_ROI ToPixels(const QRectF& region, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pane;
    const CPaneImage& m_image;
    QRectF m_region;
    std::function<bool(QRectF*)> m_placement;
};
