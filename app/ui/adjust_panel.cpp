// CAdjustPanel.
#include "app/ui/adjust_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// key serves both as the text lookup key and as the slider's object name. def is the fallback
// text, and neutral is the value each slider starts at.
struct SLIDER_SPEC {
    const char* key;
    const char* def;
    int min, max, neutral;
};
// The index order here is the one Field uses (brightness, contrast, gamma, saturation), so the
// rows, their labels and DISPLAY_ADJUST stay matched.
constexpr SLIDER_SPEC kSliders[4] = {
    {"BRIGHTNESS", "Brightness", -100, 100, 0},
    {"CONTRAST", "Contrast", 0, 300, 100},
    {"GAMMA", "Gamma", 20, 400, 100},
    {"SATURATION", "Saturation", 0, 300, 100},
};
// The combo box's index is cast straight to DisplayDeinterlace in Adjust and set from it in
// SetAdjust, so entry i names the mode with value i.
constexpr std::pair<const char*, const char*> kDeinterlace[3] = {
    {"DEINT_NONE", "None"}, {"DEINT_BLEND", "Blend the fields"}, {"DEINT_DOUBLE", "One field, lines doubled"}};

// Any index other than 0, 1 or 2 gives saturation.
int Field(const DISPLAY_ADJUST& a, int i)
{
    switch (i) {
    case 0: return a.brightness;
    case 1: return a.contrast;
    case 2: return a.gamma;
    default: return a.saturation;
    }
}

// Brightness is signed ("+20", "-5", "0"). Gamma is read as hundredths with two decimals (150
// gives "1.50"). Contrast and saturation show as percent ("120 %").
QString Value(int i, int v)
{
    switch (i) {
    case 0: return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v);
    case 2: return QString::number(v / 100.0, 'f', 2);
    default: return QStringLiteral("%1 %").arg(v);
    }
}

}  // namespace

// Rows 0..3 hold the sliders, row 4 the de-interlace box and row 5 Reset. Combo items start blank
// and get their texts from ApplyLanguage. Each slider change updates the value labels and, unless
// SetAdjust is running, emits the whole new DISPLAY_ADJUST.
CAdjustPanel::CAdjustPanel(TextLookup text, QWidget* parent) : QDialog(parent), m_text(std::move(text))
{
    setObjectName("adjustPanel");
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        m_names[i] = new QLabel(this);
        m_sliders[i] = new QSlider(Qt::Horizontal, this);
        m_sliders[i]->setObjectName(kSliders[i].key);
        m_sliders[i]->setRange(kSliders[i].min, kSliders[i].max);
        m_sliders[i]->setValue(kSliders[i].neutral);
        m_sliders[i]->setMinimumWidth(200);
        m_values[i] = new QLabel(this);
        m_values[i]->setMinimumWidth(50);
        grid->addWidget(m_names[i], i, 0);
        grid->addWidget(m_sliders[i], i, 1);
        grid->addWidget(m_values[i], i, 2);
        connect(m_sliders[i], &QSlider::valueChanged, this, [this] {
            ShowValues();
            if (!m_setting)
                emit AdjustChanged(Adjust());
        });
    }
    m_deinterlaceName = new QLabel(this);
    m_deinterlace = new QComboBox(this);
    m_deinterlace->setObjectName("deinterlace");
    for (int i = 0; i < 3; ++i)
        m_deinterlace->addItem(QString());
    grid->addWidget(m_deinterlaceName, 4, 0);
    grid->addWidget(m_deinterlace, 4, 1, 1, 2);
    connect(m_deinterlace, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_setting)
            emit AdjustChanged(Adjust());
    });
    m_reset = new QPushButton(this);
    m_reset->setObjectName("reset");
    // Without this, Reset could become the dialog's default button and fire on Enter.
    m_reset->setAutoDefault(false);
    grid->addWidget(m_reset, 5, 2);
    // SetAdjust mutes the per-control signals, so Reset emits exactly one AdjustChanged, carrying
    // the default-built DISPLAY_ADJUST.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        SetAdjust(DISPLAY_ADJUST{});
        emit AdjustChanged(Adjust());
    });
    ApplyLanguage();
    ShowValues();
}

// m_setting is true while the controls are set, so the program's own changes are not sent back as
// AdjustChanged. QSlider clamps a value outside its range to that range.
void CAdjustPanel::SetAdjust(const DISPLAY_ADJUST& adjust)
{
    m_setting = true;
    for (int i = 0; i < 4; ++i)
        m_sliders[i]->setValue(Field(adjust, i));
    m_deinterlace->setCurrentIndex(int(adjust.deinterlace));
    m_setting = false;
    ShowValues();
}

DISPLAY_ADJUST CAdjustPanel::Adjust() const
{
    DISPLAY_ADJUST a;
    a.brightness = m_sliders[0]->value();
    a.contrast = m_sliders[1]->value();
    a.gamma = m_sliders[2]->value();
    a.saturation = m_sliders[3]->value();
    // currentIndex is -1 when nothing is selected; it is taken as the first mode.
    a.deinterlace = DisplayDeinterlace(std::max(0, m_deinterlace->currentIndex()));
    return a;
}

void CAdjustPanel::ShowValues()
{
    for (int i = 0; i < 4; ++i)
        m_values[i]->setText(Value(i, m_sliders[i]->value()));
}

// The menu command's text is reused as the window title with its & marks and trailing "..." or
// ellipsis character removed, so "&Adjustments..." becomes "Adjustments".
void CAdjustPanel::ApplyLanguage()
{
    QString title = m_text("ADJUST", "Adjustments...");
    title.remove('&');
    if (title.endsWith("..."))
        title.chop(3);
    if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    setWindowTitle(title);
    for (int i = 0; i < 4; ++i)
        m_names[i]->setText(m_text(kSliders[i].key, kSliders[i].def));
    m_deinterlaceName->setText(m_text("DEINTERLACE", "De-interlace"));
    for (int i = 0; i < 3; ++i)
        m_deinterlace->setItemText(i, m_text(kDeinterlace[i].first, kDeinterlace[i].second));
    m_reset->setText(m_text("RESET", "Reset"));
}

// Gives text such as "Brightness: +20; Contrast: 120 %; Gamma: 1.00; Saturation: 100 %;
// De-interlace: None". The mode is clamped to 0..2 so it cannot index past kDeinterlace.
QString DescribeAdjust(const DISPLAY_ADJUST& a, const CAdjustPanel::TextLookup& text)
{
    const QString form = text("LABELVALUE", "%1: %2");
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << form.arg(text(kSliders[i].key, kSliders[i].def), Value(i, Field(a, i)));
    const int d = std::clamp(int(a.deinterlace), 0, 2);
    parts << form.arg(text("DEINTERLACE", "De-interlace"), text(kDeinterlace[d].first, kDeinterlace[d].second));
    return parts.join(QStringLiteral("; "));
}
