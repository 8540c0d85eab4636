// Texts their controls cut: labels (also where a sibling drawn over them
// hides their end), group box titles, buttons, check boxes, window titles.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/qt_translations.h"

inline QString PlainText(QString text)
{
    return text.remove(QRegularExpression("&(?=.)"));
}

// How much of w's right side siblings drawn above it cover.
inline int CoveredRight(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent)
        return 0;
    const QObjectList& kids = parent->children();
    int right = w->geometry().right() + 1;
    for (qsizetype i = kids.indexOf(w) + 1; i < kids.size(); ++i) {
        auto* s = qobject_cast<QWidget*>(kids[i]);
        if (s && s->isVisible() && s->geometry().intersects(w->geometry()) && s->x() > w->x())
            right = std::min(right, s->x());
    }
    return w->geometry().right() + 1 - right;
}

// "class name: "text"" of the label when its text does not fit.
inline bool LabelFits(QLabel* label)
{
    const QString text = label->text();
    const QFontMetrics fm(label->font());
    const int m = label->margin();
    const QRect r = label->contentsRect().adjusted(m, m, -m, -m);
    const int visible = r.width() - std::max(0, CoveredRight(label) - (label->width() - r.right() - 1));
    if (label->wordWrap()) {
        const QRect b = fm.boundingRect(r, int(label->alignment()) | Qt::TextWordWrap, text);
        // A word longer than the line is cut, not wrapped.
        int widest = 0;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            widest = std::max(widest, fm.horizontalAdvance(word));
        return b.height() <= r.height() && b.width() <= visible && widest <= visible;
    }
    return fm.horizontalAdvance(text) <= visible && fm.height() <= r.height() + 2;
}

// The title bar's room: the window manager draws the title, often bold,
// beside its icon and buttons.
inline bool TitleFits(QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarExtras <= window->width();
}

// "class name "text"" for each visible text under root that its control cuts.
inline std::vector<std::string> Overflows(QWidget* root)
{
    std::vector<std::string> out;
    auto report = [&](QWidget* w, const QString& text) {
        out.push_back(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString() + " \"" +
                      text.toStdString() + "\"");
    };
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().trimmed().isEmpty() && label->pixmap().isNull() &&
            !LabelFits(label))
            report(label, label->text());
    }
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
        // The title sits inside the frame with a small margin each side.
        if (box->isVisible() && QFontMetrics(box->font()).horizontalAdvance(box->title()) + 16 > box->width())
            report(box, box->title());
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->inherits("CPictureButton") || button->text().isEmpty())
            continue;
        const int need = qobject_cast<QCheckBox*>(button)
                             ? button->sizeHint().width() + CoveredRight(button)
                             : QFontMetrics(button->font()).horizontalAdvance(PlainText(button->text())) + 8;
        if (need > button->width())
            report(button, button->text());
    }
    return out;
}
