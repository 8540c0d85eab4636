// CSearchingDialog.
#include "app/ui/searching_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/ui/dialog_units.h"

// A frameless tool window, fixed at 115x25 dialog units, with a black border and the text centred.
CSearchingDialog::CSearchingDialog(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("161");
    const DLG_RECT r = DluToPixels({0, 0, 115, 25});
    setFixedSize(r.w, r.h);
    setStyleSheet("CSearchingDialog { border: 1px solid black; }");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Searching....", this), 0, Qt::AlignCenter);
}

// It is shown centred on its owner and grabs the mouse, so clicks elsewhere reach only it. Hiding
// releases the mouse first.
void CSearchingDialog::ShowOver(bool show)
{
    if (show) {
        if (QWidget* owner = parentWidget())
            move(owner->geometry().center() - rect().center());
        QDialog::show();
        grabMouse();
    } else {
        releaseMouse();
        hide();
    }
}
