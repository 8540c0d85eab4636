// CLogPanel: the viewing log beside the picture: a row per bookmark with
// its thumbnail, frame number, local time, camera, clip, label, note and
// the clip's integrity. It only shows what the case controller gives it and
// tells which row the user went to, edited, deleted or took back.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

struct LOG_ROW {
    QPixmap thumbnail;  // null when none is kept
    QString frame, time, camera, clip, label, note, state;
    QString clipPath;  // the clip column's tooltip
    bool flagged = false;  // the clip no longer matches its SHA-256
    bool range = false;    // a range bookmark (it can be exported)
};

class CLogPanel : public QWidget {
    Q_OBJECT
public:
    enum Column { FRAME, TIME, CAMERA, CLIP, LABEL, NOTE, STATE, COLUMNS };

    explicit CLogPanel(QWidget* parent);

    void SetRows(const std::vector<LOG_ROW>& rows);
    // The header and the buttons; text(key, default) of section [LOG].
    void Relabel(const std::function<QString(const char*, const char*)>& text);
    void SetCaseLine(const QString& text);
    void SetUndoEnabled(bool on);
    // The rows selected, in order.
    std::vector<int> SelectedRows() const;

    QTableWidget* Table() const { return m_table; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UndoButton() const { return m_undo; }

signals:
    void RowActivated(int row);
    void EditRequested(int row);
    void ExportRequested(int row);
    void DeleteRequested();
    void UndoRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_case;
    QTableWidget* m_table;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_undo;
    QPushButton* m_export;
    std::vector<bool> m_ranges;  // per row
};
