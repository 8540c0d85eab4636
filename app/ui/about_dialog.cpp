// CAboutDialog.
#include "app/ui/about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "unknown"
#endif

CAboutDialog::CAboutDialog(QWidget* parent, const TextLookup& text) : QDialog(parent)
{
    setObjectName("163");
    setWindowTitle(QString::fromStdString(text("ABOUT", "INFO2", "QM Series Quorvex Info")));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(parent ? parent->windowIcon().pixmap(32, 32) : QPixmap());
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    const QString version = QString::fromStdString(
        text("ABOUT", "QUORVEX_VERSION2", "QM Series Quorvex Version") + " : " QUORVEX_VERSION " \n");
    auto* versionLine = new QLabel(version, this);
    versionLine->setObjectName("1028");
    versionLine->setTextFormat(Qt::PlainText);
    layout->addWidget(versionLine, 0, 1);
    auto* notice = new QLabel(QString::fromStdString(text(
        "ABOUT", "ID_INFO_LGPL_LICENSE",
        "Quorvex is free software under the GNU GPL, version 2 or later.")), this);
    notice->setObjectName("1055");
    notice->setWordWrap(true);
    layout->addWidget(notice, 2, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 1, 1, Qt::AlignRight);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}
