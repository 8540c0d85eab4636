// CLogPanel.
#include "app/ui/log_panel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Thumbnails are scaled to fit 96x72, and each row is the thumbnail height plus 6 pixels.
constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 72;

}  // namespace

// Export starts disabled until a range row is selected, and Undo until SetUndoEnabled turns it on.
CLogPanel::CLogPanel(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("logPanel"));
    // Shown by a bookmark while the keys keep going to the player.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    m_case = new QLabel(this);
    m_case->setObjectName(QStringLiteral("logCase"));
    m_case->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_case);
    m_table = new QTableWidget(0, COLUMNS, this);
    m_table->setObjectName(QStringLiteral("logTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setIconSize(QSize(kThumbWidth, kThumbHeight));
    m_table->verticalHeader()->setDefaultSectionSize(kThumbHeight + 6);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("logEdit"));
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("logDelete"));
    m_undo = new QPushButton(this);
    m_undo->setObjectName(QStringLiteral("logUndo"));
    m_undo->setEnabled(false);
    m_export = new QPushButton(this);
    m_export->setObjectName(QStringLiteral("logExport"));
    m_export->setEnabled(false);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_undo);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The emitted row is the table row, which is also the index into the rows last given to
    // SetRows.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit RowActivated(row); });
    // Edit and Export act only on the topmost selected row, since SelectedRows is sorted.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        const std::vector<int> rows = SelectedRows();
        if (!rows.empty())
            emit EditRequested(rows.front());
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        const std::vector<int> rows = SelectedRows();
        if (!rows.empty())
            emit ExportRequested(rows.front());
    });
    // Export is for a range bookmark.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const std::vector<int> rows = SelectedRows();
        // Enabled only when the topmost selected row has the range flag.
        m_export->setEnabled(!rows.empty() && size_t(rows.front()) < m_ranges.size() && m_ranges[size_t(rows.front())]);
    });
    // Delete and Undo carry no row; the receiver reads the selection itself.
    connect(m_delete, &QPushButton::clicked, this, &CLogPanel::DeleteRequested);
    connect(m_undo, &QPushButton::clicked, this, &CLogPanel::UndoRequested);
    resize(820, 360);
}

// m_ranges is rebuilt and the Export state recomputed here because a selection can remain on rows
// whose range flag has changed. Each call creates new items for every cell, and setItem hands
// ownership to the table.
void CLogPanel::SetRows(const std::vector<LOG_ROW>& rows)
{
    m_table->setRowCount(int(rows.size()));
    m_ranges.clear();
    for (const LOG_ROW& row : rows)
        m_ranges.push_back(row.range);
    const std::vector<int> selected = SelectedRows();
    m_export->setEnabled(!selected.empty() && size_t(selected.front()) < m_ranges.size() &&
                         m_ranges[size_t(selected.front())]);
    for (int r = 0; r < int(rows.size()); ++r) {
        const LOG_ROW& row = rows[size_t(r)];
        // The array's order must match the FRAME, CLIP, NOTE and STATE indices used below and the
        // header labels set in Relabel.
        const QString cells[COLUMNS] = {row.frame, row.time, row.camera, row.clip, row.label, row.note, row.state};
        for (int c = 0; c < COLUMNS; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The clip cell shows the full path and the note cell the whole note as tooltips, for
            // text too long for the column.
            if (c == CLIP)
                item->setToolTip(row.clipPath);
            if (c == NOTE)
                item->setToolTip(cells[c]);
            if (c == STATE && row.flagged)
                item->setForeground(Qt::red);
            m_table->setItem(r, c, item);
        }
        // Scaling keeps the aspect ratio inside 96x72, so a 1920x1080 thumbnail becomes 96x54 on
        // the Frame cell.
        if (!row.thumbnail.isNull())
            m_table->item(r, FRAME)->setIcon(
                QIcon(row.thumbnail.scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    m_table->resizeColumnToContents(FRAME);
}

void CLogPanel::Relabel(const std::function<QString(const char*, const char*)>& text)
{
    // The labels follow the same column order as the cells in SetRows.
    m_table->setHorizontalHeaderLabels({text("COLFRAME", "Frame"), text("COLTIME", "Time"),
                                        text("COLCAMERA", "Camera"), text("COLCLIP", "Clip"),
                                        text("COLLABEL", "Label"), text("COLNOTE", "Note"),
                                        text("COLSTATE", "Integrity")});
    m_edit->setText(text("EDITNOTE", "Edit note..."));
    m_delete->setText(text("DELETE", "Delete"));
    m_undo->setText(text("UNDO", "Undo"));
    m_export->setText(text("EXPORTRANGE", "Export range to MP4..."));
    setWindowTitle(text("PANELTITLE", "Viewing log"));
}

void CLogPanel::SetCaseLine(const QString& text) { m_case->setText(text); }

void CLogPanel::SetUndoEnabled(bool on) { m_undo->setEnabled(on); }

std::vector<int> CLogPanel::SelectedRows() const
{
    std::vector<int> rows;
    // selectedRows gives one index per fully selected row; sorting makes front() the topmost one.
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CLogPanel::keyPressEvent(QKeyEvent* event)
{
    // Delete and the platform's undo shortcut are handled here and not passed on.
    if (event->key() == Qt::Key_Delete) {
        emit DeleteRequested();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        emit UndoRequested();
        return;
    }
    // Enter activates the topmost selected row, just as a double click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const std::vector<int> rows = SelectedRows();
        if (!rows.empty())
            emit RowActivated(rows.front());
        return;
    }
    QWidget::keyPressEvent(event);
}
