// UseQtTranslations, MakeRoomForTitle.
#include "app/ui/qt_translations.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <algorithm>

#include "app/ui/language_table.h"

void UseQtTranslations(int languageId)
{
    static QTranslator* current = nullptr;
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    const QString name = QString::fromLatin1(QtLocaleName(languageId));
    if (name == QLatin1String("en"))
        return;
    // "qt_<name>" names the parts (qtbase_<name>, ...) or holds the texts itself.
    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral("qt_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        current = translator;
    } else {
        delete translator;
    }
}

void MakeRoomForTitle(QWidget* dialog)
{
    // Title bars often draw the title bold.
    QFont font = dialog->font();
    font.setBold(true);
    const int need = QFontMetrics(font).horizontalAdvance(dialog->windowTitle()) + kTitleBarExtras;
    // A layout that sets the minimum size itself would undo this one.
    if (QLayout* layout = dialog->layout())
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), need));
}
