// CClipsTableModel.
#include "app/ui/clips_table_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <cstdint>

#include "app/clipfiles/codec_id.h"
#include "app/info/panel_time.h"

namespace {

QString DurationText(int64_t ms)
{
    // Rounds to the nearest second before splitting into hours, minutes and seconds: 3599500 ms
    // becomes 3600 s and shows as 1:00:00. Hours are not wrapped at 24.
    const int64_t s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool SameState(const SET_CLIP& a, const SET_CLIP& b)
{
    // Compares only what the Integrity column shows. Failed frames are compared by count, so
    // another list of failed frames with the same count is not a change.
    return a.check.state == b.check.state && a.progress == b.progress && a.changed == b.changed &&
           a.check.failedFrames.size() == b.check.failedFrames.size();
}

}  // namespace

CClipsTableModel::CClipsTableModel(TextFn text, QObject* parent) : QAbstractTableModel(parent), m_text(std::move(text))
{
}

void CClipsTableModel::Refresh(const std::vector<SET_CLIP>& clips)
{
    // A different list, as SameClips judges it, cannot be patched row by row, so the model is
    // reset and views read everything again.
    if (!SameClips(m_clips, clips)) {
        beginResetModel();
        m_clips = clips;
        endResetModel();
        return;
    }
    // Collects only the rows whose integrity state differs; Update applies them and sends one
    // signal.
    std::vector<std::pair<size_t, SET_CLIP>> rows;
    for (size_t i = 0; i < clips.size(); ++i)
        if (!SameState(m_clips[i], clips[i]))
            rows.emplace_back(i, clips[i]);
    Update(rows);
}

void CClipsTableModel::Update(const std::vector<std::pair<size_t, SET_CLIP>>& rows)
{
    // first starts above any row, so first <= last holds only once a row has been taken; with no
    // changed row no signal is sent.
    size_t first = SIZE_MAX, last = 0;
    for (const auto& [row, clip] : rows) {
        // Rows out of range are dropped, and so are rows already equal, so repeating a call
        // changes nothing.
        if (row >= m_clips.size() || SameState(m_clips[row], clip))
            continue;
        m_clips[row] = clip;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    // One dataChanged spans first to last in the Integrity column only, rows in between included:
    // rows 2 and 7 changing signals rows 2 to 7. Other columns are not repainted.
    if (first <= last)
        emit dataChanged(index(int(first), Integrity), index(int(last), Integrity));
}

void CClipsTableModel::SetDateOrder(int dateOrder)
{
    // Only the First and Last columns depend on the date order, so only that column range is
    // signalled.
    m_dateOrder = dateOrder;
    if (!m_clips.empty())
        emit dataChanged(index(0, First), index(int(m_clips.size()) - 1, Last));
}

QString CClipsTableModel::Word(const char* key, const char* def) const
{
    // Cached by key alone: def is used only on the first lookup of a key after Relabel. m_words is
    // mutable because the const data and headerData call this.
    auto it = m_words.find(key);
    if (it == m_words.end())
        it = m_words.emplace(key, m_text(key, def)).first;
    return it->second;
}

void CClipsTableModel::Relabel()
{
    // Emptying the cache makes each Word call ask m_text again; the signals then make the views
    // repaint the headers and every cell.
    m_words.clear();
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_clips.empty())
        emit dataChanged(index(0, 0), index(int(m_clips.size()) - 1, ColumnCount - 1));
}

const SET_CLIP* CClipsTableModel::ClipAt(int row) const
{
    // Rows out of range, -1 from an invalid index included, give nullptr.
    return row >= 0 && size_t(row) < m_clips.size() ? &m_clips[size_t(row)] : nullptr;
}

QString CClipsTableModel::IntegrityLabel(const SET_CLIP& clip) const
{
    QString text;
    switch (clip.check.state) {
    case ClipIntegrity::NotChecked: text = Word("NOTCHECKED", "not checked"); break;
    case ClipIntegrity::Checking: text = Word("CHECKING", "checking %1%").arg(clip.progress); break;
    case ClipIntegrity::Intact: text = Word("INTACT", "intact"); break;
    case ClipIntegrity::FramesFailed:
        text = Word("FAILED", "Frames failed: %1").arg(qulonglong(clip.check.failedFrames.size()));
        break;
    case ClipIntegrity::Damaged: text = Word("DAMAGED", "damaged"); break;
    }
    // The changed note is appended to the text of any state.
    if (clip.changed)
        text += QStringLiteral(" (") + Word("CHANGED", "changed since the last check") + QStringLiteral(")");
    return text;
}

namespace {

// The video coding's usual name; the number when it has none.
QString CodecText(int codec)
{
    switch (codec) {
    case CODEC_FAMILY2:
    case CODEC_MPEG4: return QStringLiteral("MPEG-4");
    case CODEC_FAMILY4:
    case CODEC_FAMILY5:
    case CODEC_H264: return QStringLiteral("H.264");
    case CODEC_MJPEG: return QStringLiteral("MJPEG");
    // An unknown non-negative code shows as its number, a negative one as an empty cell.
    default: return codec >= 0 ? QString::number(codec) : QString();
    }
}

}  // namespace

QString CClipsTableModel::Cell(const SET_CLIP& c, int column) const
{
    switch (column) {
    case Camera: return QString::fromStdString(c.cameraName);
    // A clip without recording times gets empty First and Last cells rather than a formatted time.
    case First: return c.haveTime ? QString::fromStdString(FormatRecordingTime(c.firstTime, m_dateOrder)).trimmed() : QString();
    case Last: return c.haveTime ? QString::fromStdString(FormatRecordingTime(c.lastTime, m_dateOrder)).trimmed() : QString();
    case Duration: return DurationText(c.durationMs);
    // A width of zero gives an empty cell instead of "0x0".
    case Size: return c.width ? QStringLiteral("%1x%2").arg(c.width).arg(c.height) : QString();
    case Codec: return CodecText(c.codec);
    case Sound: return c.sound ? Word("YES", "yes") : Word("NO", "no");
    case Frames: return QString::number(c.frames);
    case Integrity: return IntegrityLabel(c);
    case File: return QString::fromStdString(c.fileName);
    }
    return {};
}

int CClipsTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_clips.size());
}

int CClipsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CClipsTableModel::data(const QModelIndex& index, int role) const
{
    const SET_CLIP* c = ClipAt(index.row());
    if (!c)
        return {};
    if (role == Qt::DisplayRole)
        return Cell(*c, index.column());
    if (role == Qt::ToolTipRole && index.column() == File)
        return QString::fromStdString(c->path);
    if (role == Qt::ToolTipRole && index.column() == Integrity && !c->check.error.empty())
        return QString::fromStdString(c->check.error);
    // Only failed or damaged clips are painted red; other states keep the view's own colour.
    if (role == Qt::ForegroundRole && index.column() == Integrity &&
        (c->check.state == ClipIntegrity::FramesFailed || c->check.state == ClipIntegrity::Damaged))
        return QBrush(QColor(190, 0, 0));
    // The camera name for any column; the Clips window's filter proxy matches its camera choice
    // against this role.
    if (role == Qt::UserRole)
        return QString::fromStdString(c->cameraName);
    return {};
}

QVariant CClipsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display get nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Camera: return Word("CAMERA", "Camera");
    case First: return Word("FIRST", "Recorded from");
    case Last: return Word("LAST", "Recorded to");
    case Duration: return Word("DURATION", "Duration");
    case Size: return Word("SIZE", "Frame size");
    case Codec: return Word("CODEC", "Codec");
    case Sound: return Word("SOUND", "Sound");
    case Frames: return Word("FRAMES", "Frames");
    case Integrity: return Word("INTEGRITY", "Integrity");
    case File: return Word("CLIP", "Clip");
    }
    return {};
}
