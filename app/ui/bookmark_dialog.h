// CBookmarkDialog: what B asks before a bookmark is made: a label from a
// short list the user can extend by typing a new one, and an optional note.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QPlainTextEdit;

class CBookmarkDialog : public QDialog {
    Q_OBJECT
public:
    // text(key, default): the window's texts of section [LOG].
    CBookmarkDialog(const std::function<QString(const char*, const char*)>& text, const QString& what,
                    const QStringList& labels, QWidget* parent);

    QString Label() const;
    QString Note() const;
    QComboBox* LabelBox() const { return m_label; }
    QPlainTextEdit* NoteEdit() const { return m_note; }

    // The labels offered: the user's own (remembered) after the defaults.
    static QStringList Labels(const std::function<QString(const char*, const char*)>& text);
    // Remembers label when it is not one of Labels() yet.
    static void RememberLabel(const QString& label, const std::function<QString(const char*, const char*)>& text);

private:
    QComboBox* m_label;
    QPlainTextEdit* m_note;
};
