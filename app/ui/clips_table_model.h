// CClipsTableModel: the Clips panel's rows, a Qt table over a snapshot of
// the clip-set model (camera, first and last recording time in the panel's
// date order, duration, frame size and codec, sound, frames, integrity,
// clip file name). Refresh takes a new snapshot and tells the views only
// which rows changed, so a verifier's progress repaints little.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/set/set_clip.h"

class CClipsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Camera, First, Last, Duration, Size, Codec, Sound, Frames, Integrity, File, ColumnCount };
    // section, key, default -> the language's text.
    using TextFn = std::function<QString(const char* key, const char* def)>;

    explicit CClipsTableModel(TextFn text, QObject* parent = nullptr);

    // Takes the set's clips; a new list resets the model, the same list
    // with new states updates the rows that changed.
    void Refresh(const std::vector<SET_CLIP>& clips);
    // New states of rows of the same list (row, clip), rows ascending: one
    // change spanning the rows whose state differs.
    void Update(const std::vector<std::pair<size_t, SET_CLIP>>& rows);
    void SetDateOrder(int dateOrder);
    // The headers and state words again (a language change).
    void Relabel();
    const SET_CLIP* ClipAt(int row) const;
    const std::vector<SET_CLIP>& Clips() const { return m_clips; }

    // The integrity text the panel shows.
    QString IntegrityLabel(const SET_CLIP& clip) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Cell(const SET_CLIP& clip, int column) const;
    // The language's text, looked up once per Relabel: a lookup reads the
    // language file, too slow for every cell painted.
    QString Word(const char* key, const char* def) const;

    TextFn m_text;
    mutable std::map<std::string, QString> m_words;
    std::vector<SET_CLIP> m_clips;
    int m_dateOrder = 0;
};
