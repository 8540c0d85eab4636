// CAdjustPanel: View > Adjustments, a small panel beside the window with
// brightness, contrast, gamma, saturation, the de-interlace for display and
// Reset. It only says what was chosen; the window hands it to the view.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/render/display_adjust.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class CAdjustPanel : public QDialog {
    Q_OBJECT
public:
    using TextLookup = std::function<QString(const char* key, const char* def)>;
    CAdjustPanel(TextLookup text, QWidget* parent = nullptr);

    void SetAdjust(const DISPLAY_ADJUST& adjust);
    DISPLAY_ADJUST Adjust() const;
    // The texts again, in the current language.
    void ApplyLanguage();
    QSlider* Slider(int i) const { return m_sliders[i]; }
    QComboBox* Deinterlace() const { return m_deinterlace; }
    QPushButton* ResetButton() const { return m_reset; }

signals:
    void AdjustChanged(const DISPLAY_ADJUST& adjust);

private:
    void ShowValues();

    TextLookup m_text;
    QSlider* m_sliders[4] = {};
    QLabel* m_names[4] = {};
    QLabel* m_values[4] = {};
    QLabel* m_deinterlaceName = nullptr;
    QComboBox* m_deinterlace = nullptr;
    QPushButton* m_reset = nullptr;
    bool m_setting = false;
};

// The adjustments in words, for outputs made as shown ("Brightness: +20;
// Contrast: 120 %; ...").
QString DescribeAdjust(const DISPLAY_ADJUST& adjust, const CAdjustPanel::TextLookup& text);
