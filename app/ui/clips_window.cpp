// CClipsWindow.
#include "app/ui/clips_window.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/clips_table_model.h"
#include "app/ui/set_timeline.h"

CClipsWindow::CClipsWindow(CClipsTableModel* model, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_model(model)
{
    setObjectName(QStringLiteral("clipsPanel"));
    m_filtered = new QSortFilterProxyModel(this);
    m_filtered->setSourceModel(model);
    // Filters on the camera name from UserRole in column 0 rather than on displayed text.
    m_filtered->setFilterRole(Qt::UserRole);
    m_filtered->setFilterKeyColumn(0);

    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("cameraFilter"));
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("setProgress"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("clipsTable"));
    m_table->setModel(m_filtered);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // A fixed row height from the font plus a margin, so rows are never measured for height.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // Widths from the first rows once per list: measuring every row on
    // every change would stall the window on a large set.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Content sizing samples 50 rows instead of every row.
    m_table->horizontalHeader()->setResizeContentsPrecision(50);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Only a reset refits; the row updates of Refresh leave widths alone, so progress changes
    // never relayout the table.
    connect(m_filtered, &QAbstractItemModel::modelReset, this, &CClipsWindow::FitColumns);
    m_timeline = new CSetTimeline(this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_filter);
    top->addWidget(m_progress, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_table);
    split->addWidget(m_timeline);
    // The table gets three parts of the height to the timeline's one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index 0 is the all-cameras entry; it has no data and clears the filter.
        const QString camera = i > 0 ? m_filter->itemData(i).toString() : QString();
        // Anchored and escaped so the name must match whole and literally: "A1" does not match
        // "A10", and a "." in a name is no wildcard.
        m_filtered->setFilterRegularExpression(
            camera.isEmpty() ? QString() : QStringLiteral("^%1$").arg(QRegularExpression::escape(camera)));
    });
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        // The activated row is a proxy row; it is mapped back to the set's clip index before the
        // signal, and a row that does not map sends nothing.
        const int clip = ClipOfRow(index.row());
        if (clip >= 0)
            emit ClipActivated(clip);
    });
}

void CClipsWindow::FitColumns()
{
    m_table->resizeColumnsToContents();
    // The rows are measured before they are checked: the integrity column
    // gets room for the longer words the checks bring.
    SET_CLIP sample;
    int width = 0;
    // Two samples give the longest labels, "checking 100%" and a failed count of four digits
    // (9999); the wider one wins.
    for (const ClipIntegrity state : {ClipIntegrity::Checking, ClipIntegrity::FramesFailed}) {
        sample.check.state = state;
        sample.progress = 100;
        sample.check.failedFrames.resize(state == ClipIntegrity::FramesFailed ? 9999 : 0);
        width = std::max(width, m_table->fontMetrics().horizontalAdvance(m_model->IntegrityLabel(sample)));
    }
    const int column = CClipsTableModel::Integrity;
    // The column only grows, with 12 pixels added for the cell's margins.
    m_table->setColumnWidth(column, std::max(m_table->columnWidth(column), width + 12));
}

void CClipsWindow::SetCameras(const QStringList& cameras, const QString& allText)
{
    // The chosen camera is remembered by name, since indices change when the list is rebuilt.
    const QString current = m_filter->currentIndex() > 0 ? m_filter->currentData().toString() : QString();
    // Blocking keeps clear and addItem from firing currentIndexChanged, which would change the
    // filter partway through the rebuild.
    QSignalBlocker block(m_filter);
    m_filter->clear();
    m_filter->addItem(allText);
    for (const QString& c : cameras)
        m_filter->addItem(c, c);
    // A camera no longer listed gives -1. The combo falls back to all cameras, and because the
    // signal is blocked the filter is cleared by hand.
    const int keep = current.isEmpty() ? 0 : m_filter->findData(current);
    m_filter->setCurrentIndex(std::max(keep, 0));
    if (keep < 0)
        m_filtered->setFilterRegularExpression(QString());
}

void CClipsWindow::SelectClip(int clip)
{
    if (clip < 0) {
        m_table->clearSelection();
        return;
    }
    // A clip hidden by the camera filter maps to an invalid index and is not selected.
    const QModelIndex row = m_filtered->mapFromSource(m_model->index(clip, 0));
    // Already the current row: nothing is set, so the view does not scroll again.
    if (!row.isValid() || m_table->currentIndex().row() == row.row())
        return;
    m_table->setCurrentIndex(row);
    m_table->scrollTo(row);
}

int CClipsWindow::ClipOfRow(int row) const
{
    const QModelIndex source = m_filtered->mapToSource(m_filtered->index(row, 0));
    return source.isValid() ? source.row() : -1;
}
