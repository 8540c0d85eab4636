// CClipsWindow: the Clips panel beside the picture: a camera filter, the
// table of the set's clips, a progress line, and the timeline under them.
// It only shows what the set controller gives it and tells which clip or
// which camera and time the user picked.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QSortFilterProxyModel;
class QTableView;
class CClipsTableModel;
class CSetTimeline;

class CClipsWindow : public QWidget {
    Q_OBJECT
public:
    CClipsWindow(CClipsTableModel* model, QWidget* parent);

    CSetTimeline* Timeline() const { return m_timeline; }
    QTableView* Table() const { return m_table; }
    QComboBox* CameraFilter() const { return m_filter; }
    QLabel* Progress() const { return m_progress; }

    // The camera filter's entries: "all cameras", then each camera.
    void SetCameras(const QStringList& cameras, const QString& allText);
    // Selects and shows the row of set clip index (-1: none).
    void SelectClip(int clip);
    // The set clip index of a table row (after the filter).
    int ClipOfRow(int row) const;

signals:
    void ClipActivated(int clip);

private:
    // Column widths from the first rows, once per list.
    void FitColumns();

    CClipsTableModel* m_model;
    QSortFilterProxyModel* m_filtered;
    QComboBox* m_filter;
    QTableView* m_table;
    QLabel* m_progress;
    CSetTimeline* m_timeline;
};
