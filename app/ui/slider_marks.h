// CSliderMarks: red marks over the position slider at the frames that
// failed the watermark check. A child of the slider that lets every mouse
// event through to it; positions are fractions 0..1 of the slider's range.
#pragma once

#include <QWidget>
#include <vector>

class CPictureSlider;

class CSliderMarks : public QWidget {
public:
    explicit CSliderMarks(CPictureSlider* slider);

    void AddMark(double position);
    void Clear();
    const std::vector<double>& Marks() const { return m_marks; }
    // The x of a mark in the slider's pixels.
    int MarkPixel(double position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPictureSlider* m_slider;
    std::vector<double> m_marks;
};
