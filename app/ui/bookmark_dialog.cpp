// CBookmarkDialog.
#include "app/ui/bookmark_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The same settings store holds the user's own labels under "case/labels", read by Labels and
// written by RememberLabel.
QSettings Store() { return QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex")); }

// At most twenty own labels are kept; when a new one makes twenty-one, the oldest is dropped.
constexpr int kMaxOwnLabels = 20;
// The same cap limits typing in the label box and what RememberLabel stores.
constexpr int kMaxLabelChars = 60;

}  // namespace

// The blank first item makes the label empty by default. NoInsert keeps a typed label out of the
// list; it is read through currentText. Tab moves focus out of the note instead of typing a tab.
// Focus starts in the note.
CBookmarkDialog::CBookmarkDialog(const std::function<QString(const char*, const char*)>& text, const QString& what,
                                 const QStringList& labels, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("bookmarkDialog"));
    setWindowTitle(text("DIALOGTITLE", "Bookmark"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(what, this));
    auto* form = new QFormLayout;
    m_label = new QComboBox(this);
    m_label->setObjectName(QStringLiteral("bookmarkLabel"));
    m_label->setEditable(true);
    m_label->setInsertPolicy(QComboBox::NoInsert);
    m_label->addItem(QString());
    m_label->addItems(labels);
    m_label->lineEdit()->setMaxLength(kMaxLabelChars);
    form->addRow(text("LABELFIELD", "Label:"), m_label);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("bookmarkNote"));
    m_note->setTabChangesFocus(true);
    form->addRow(text("NOTEFIELD", "Note:"), m_note);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(text("OK", "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("CANCEL", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_note->setFocus();
}

// Surrounding spaces are trimmed, so a blank entry gives an empty label.
QString CBookmarkDialog::Label() const { return m_label->currentText().trimmed(); }

QString CBookmarkDialog::Note() const { return m_note->toPlainText().trimmed(); }

// The four translated defaults come first, then the stored labels in stored order, skipping empty
// ones and any already in the list.
QStringList CBookmarkDialog::Labels(const std::function<QString(const char*, const char*)>& text)
{
    QStringList labels{text("PERSON", "person"), text("VEHICLE", "vehicle"), text("EVENT", "event"),
                       text("OBJECT", "object")};
    for (const QString& own : Store().value(QStringLiteral("case/labels")).toStringList())
        if (!own.isEmpty() && !labels.contains(own))
            labels << own;
    return labels;
}

// Empty labels and labels already offered are not stored. A new one is stored cut to 60 characters
// at the end of the list, and the oldest are removed until twenty remain.
void CBookmarkDialog::RememberLabel(const QString& label, const std::function<QString(const char*, const char*)>& text)
{
    if (label.isEmpty() || Labels(text).contains(label))
        return;
    QStringList own = Store().value(QStringLiteral("case/labels")).toStringList();
    own << label.left(kMaxLabelChars);
    while (own.size() > kMaxOwnLabels)
        own.removeFirst();
    Store().setValue(QStringLiteral("case/labels"), own);
}
