// CSearchingDialog: the small "Searching...." notice shown over the main
// window while a seek in an export clip runs.
#pragma once

#include <QDialog>

class CSearchingDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSearchingDialog(QWidget* owner);
    // Centred over the owner, shown, with the mouse captured; or hidden.
    void ShowOver(bool show);
};
