// CActivityStrip: the activity scan's heat along the position slider, in a
// thin band at the slider's foot: per pixel column the highest score of its
// frames, and the segments as a bar under it. A child of the slider that
// lets every mouse event through to it, aligned like the failed-frame marks.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/activity/activity_segments.h"

class CPictureSlider;

// A score's colour: quiet dark blue, through yellow to bright red, where a
// score of 2 % of the frame already reads as strong; grey for no picture.
QColor ActivityHeatColour(uint16_t score);

class CActivityStrip : public QWidget {
public:
    explicit CActivityStrip(CPictureSlider* slider);

    // The scores (index: frame number) and the segments; empty hides the strip.
    void SetHeat(std::vector<uint16_t> scores, std::vector<ACTIVITY_SEGMENT> segments);
    void SetSegments(std::vector<ACTIVITY_SEGMENT> segments);
    void Clear();
    const std::vector<ACTIVITY_SEGMENT>& Segments() const { return m_segments; }
    size_t Frames() const { return m_scores.size(); }
    // The x of a frame in the slider's pixels.
    int FramePixel(int64_t frame) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    CPictureSlider* m_slider;
    std::vector<uint16_t> m_scores;
    std::vector<ACTIVITY_SEGMENT> m_segments;
};
