// CCaseController: the case, its bookmarks and its audit log in the window.
#include "app/ui/case_controller.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "app/case/case_store.h"
#include "app/info/panel_time.h"
#include "app/ui/bookmark_dialog.h"
#include "app/ui/case_details.h"
#include "app/ui/clip_digest.h"
#include "app/ui/language_table.h"
#include "app/ui/log_panel.h"
#include "app/ui/player_dialog.h"

#ifndef QUORVEX_VERSION
// Used when the build defines no version; it is stamped into audit entries and bookmark times
// through MakeAuditEntry.
#define QUORVEX_VERSION "unknown"
#endif

namespace {

// Language changes, finished audit hashes, a finished clip check and pending seeks are noticed
// within one 100 ms tick.
constexpr int kPollMs = 100;
// BookmarkCommand waits at most three seconds for playback to stop before it reads the shown
// frame.
constexpr int kPauseWaitMs = 3000;

// The same store the bookmark dialog uses; here it remembers the case folder.
QSettings Store() { return QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex")); }

// Converts UTF-8 std::string to QString.
QString Qs(const std::string& s) { return QString::fromStdString(s); }

// Makes a path absolute against the current directory, so paths compare and store in one form.
std::string Absolute(const std::string& path) { return QFileInfo(Qs(path)).absoluteFilePath().toStdString(); }

// Hashes of the clip and the output, "" for what is not named or not readable.
std::pair<std::string, std::string> HashBoth(const std::string& clip, const std::string& output)
{
    // Runs on a std::async thread started by Audit. A failed hash is cleared, so the entry gets ""
    // rather than a partial value.
    std::string a, b, error;
    if (!clip.empty() && !FileSha256(clip, &a, &error))
        a.clear();
    if (!output.empty() && !FileSha256(output, &b, &error))
        b.clear();
    return {a, b};
}

template <typename T>
bool Ready(const std::future<T>& f)
{
    // Returns true only when a result is waiting now, without blocking. A future that was never
    // started or has already been read gives false.
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

// The controller is a child of the dialog and lives as long as it. Panel signals lead to
// GoToBookmark, note editing, delete and undo. The audit sink routes the dialog's recorded actions
// into Audit, and the poll timer drives all deferred work.
CCaseController::CCaseController(CPlayerDialog& dialog) : QObject(&dialog), m_dialog(dialog)
{
    m_panel = new CLogPanel(&dialog);
    m_panel->hide();
    connect(m_panel, &CLogPanel::RowActivated, this, [this](int row) { GoToBookmark(row); });
    // Export is offered only for range bookmarks: it seeks to the start and exports up to
    // endFrame. Single frames (endFrame < 0) are ignored.
    connect(m_panel, &CLogPanel::ExportRequested, this, [this](int row) {
        if (row < 0 || size_t(row) >= m_case.bookmarks.size() || m_case.bookmarks[size_t(row)].endFrame < 0)
            return;
        GoToBookmark(row, m_case.bookmarks[size_t(row)].endFrame);
    });
    connect(m_panel, &CLogPanel::EditRequested, this, [this](int row) {
        if (row < 0 || size_t(row) >= m_case.bookmarks.size())
            return;
        QString note = Qs(m_case.bookmarks[size_t(row)].note);
        bool ok = false;
        // When m_editNote is set it replaces the input dialog, and its return value decides
        // whether the note is saved.
        if (m_editNote) {
            ok = m_editNote(note, &note);
        } else {
            note = QInputDialog::getMultiLineText(m_panel, Title("EDITNOTE", "Edit note..."),
                                                  Text("NOTEFIELD", "Note:"), note, &ok);
        }
        if (ok)
            EditNote(row, note);
    });
    connect(m_panel, &CLogPanel::DeleteRequested, this, [this] { DeleteBookmarks(m_panel->SelectedRows()); });
    connect(m_panel, &CLogPanel::UndoRequested, this, [this] { UndoDelete(); });
    InstallActions();
    m_dialog.SetAuditSink([this](const std::string& action, const std::string& clip, const std::string& output) {
        Audit(action, clip, output);
    });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CCaseController::Poll);
    m_timer->start(kPollMs);
    Relabel();
}

// The sink is removed first so no new audit arrives during teardown. m_closing keeps a save
// failure from opening a message box. FlushAudit(true) blocks on every pending hash, so each
// recorded action reaches the case file before the window goes.
CCaseController::~CCaseController()
{
    m_dialog.SetAuditSink(nullptr);
    m_closing = true;
    // What was done is recorded before the window goes.
    FlushAudit(true);
    if (m_check.valid())
        m_check.wait();
}

QString CCaseController::Text(const char* key, const char* def) const
{
    return Qs(m_dialog.GetString("LOG", key, def));
}

QString CCaseController::Title(const char* key, const char* def) const
{
    return Qs(DialogTitle(m_dialog.GetString("LOG", key, def)));
}

// A modal box with the MESSAGE/INFO title that blocks until OK.
void CCaseController::Notice(bool error, const QString& text)
{
    QMessageBox box(error ? QMessageBox::Warning : QMessageBox::Information,
                    Qs(m_dialog.GetString("MESSAGE", "INFO", "")), text, QMessageBox::Ok, &m_dialog);
    box.setObjectName(QStringLiteral("notice"));
    box.exec();
}

// The File menu is found as the one holding the Open action, and the View menu by object name. The
// actions are added to the dialog with application-wide shortcuts, so B and Shift+B work wherever
// focus is. Menu entries are inserted only into the menus found.
void CCaseController::InstallActions()
{
    QMenuBar* bar = m_dialog.findChild<QMenuBar*>();
    QAction* open = m_dialog.Action(ID_FILE_OPEN);
    QMenu* file = nullptr;
    QMenu* view = nullptr;
    if (bar)
        for (QAction* a : bar->actions()) {
            QMenu* menu = a->menu();
            if (menu && open && menu->actions().contains(open))
                file = menu;
            if (menu && menu->objectName() == QStringLiteral("viewMenu"))
                view = menu;
        }
    auto make = [this](const char* name, const QKeySequence& key, void (CCaseController::*slot)()) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        m_dialog.addAction(a);
        return a;
    };
    m_bookmark = make("bookmarkAction", QKeySequence(Qt::Key_B), &CCaseController::BookmarkCommand);
    m_bookmarkRange =
        make("bookmarkRangeAction", QKeySequence(Qt::SHIFT | Qt::Key_B), &CCaseController::BookmarkRangeCommand);
    m_openCase = make("openCaseAction", QKeySequence(), &CCaseController::OpenCaseCommand);
    m_exportLog = make("exportLogAction", QKeySequence(), &CCaseController::ExportLogCommand);
    m_auditAction = make("auditLogAction", QKeySequence(), &CCaseController::ShowAuditLog);
    m_panelAction = new QAction(this);
    m_panelAction->setObjectName(QStringLiteral("logPanelAction"));
    m_panelAction->setCheckable(true);
    connect(m_panelAction, &QAction::toggled, this, &CCaseController::SetPanelVisible);
    if (file) {
        // After the export commands, before Exit.
        QAction* exit = m_dialog.Action(ID_EXIT);
        const QList<QAction*> items = file->actions();
        // The insertion point starts at Exit and steps back over the separators before it. With
        // [Export, separator, Exit], the new separator and four actions land before the old
        // separator. Without Exit, before is null and they are appended.
        int at = exit ? int(items.indexOf(exit)) : -1;
        while (at > 0 && items[at - 1]->isSeparator())
            --at;
        QAction* before = at >= 0 ? items[at] : nullptr;
        file->insertSeparator(before);
        for (QAction* a : {m_openCase, m_bookmark, m_bookmarkRange, m_exportLog})
            file->insertAction(before, a);
    }
    if (view) {
        view->addSeparator();
        view->addAction(m_panelAction);
        view->addAction(m_auditAction);
    }
}

// Storing the language path lets Poll call this again when the language changes. Refresh follows
// because row texts such as ranges and clip states are translated too.
void CCaseController::Relabel()
{
    m_shownLanguage = m_dialog.LanguagePath();
    m_bookmark->setText(Text("BOOKMARK", "&Bookmark frame..."));
    m_bookmarkRange->setText(Text("BOOKMARKRANGE", "Bookmark the &range I to O..."));
    m_openCase->setText(Text("OPENCASE", "Open c&ase..."));
    m_exportLog->setText(Text("EXPORTLOG", "Export viewing &log..."));
    m_panelAction->setText(Text("PANEL", "Log panel"));
    m_auditAction->setText(Text("AUDITVIEW", "Audit log"));
    m_panel->Relabel([this](const char* k, const char* d) { return Text(k, d); });
    Refresh();
}

// m_choosePath, when set, replaces the file dialogs; otherwise a save or open dialog filtered to
// .json is shown.
QString CCaseController::ChoosePath(const QString& caption, const QString& proposed, bool save)
{
    if (m_choosePath)
        return m_choosePath(caption, proposed, save);
    const QString filter = Text("FILTERCASE", "Case file") + QStringLiteral(" (*.json)");
    return save ? QFileDialog::getSaveFileName(&m_dialog, caption, proposed, filter)
                : QFileDialog::getOpenFileName(&m_dialog, caption, proposed, filter);
}

// The remembered folder is used if it still exists. Otherwise a folder under Documents, or home,
// is made. The proposed name is the clip's base name or "case". ".json" is appended when missing,
// and an existing file is opened instead of replaced. A new case clears the clip states,
// thumbnails and undo steps of the old one. A cancelled dialog returns false.
bool CCaseController::EnsureCase()
{
    if (!m_casePath.isEmpty())
        return true;
    // The user's own folder for cases; never the clip's.
    QString folder = Store().value(QStringLiteral("case/folder")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        folder += QStringLiteral("/Quorvex cases");
        QDir().mkpath(folder);
    }
    const QString clip = QFileInfo(Qs(m_dialog.Core().ClipPath())).completeBaseName();
    QString path = ChoosePath(Text("SAVECASE", "Save the case as"),
                              folder + "/" + (clip.isEmpty() ? QStringLiteral("case") : clip) + QStringLiteral(".json"),
                              true);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        path += QStringLiteral(".json");
    path = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(path)) {
        // An existing case is taken up, never overwritten.
        return OpenCase(path);
    }
    Store().setValue(QStringLiteral("case/folder"), QFileInfo(path).absolutePath());
    m_case = CASE_FILE();
    m_case.name = QFileInfo(path).completeBaseName().toStdString();
    m_casePath = path;
    m_states.clear();
    m_details.clear();
    m_undo.clear();
    return true;
}

// The hash runs while non-input events are served, so the window keeps painting. A listed clip is
// matched by its resolved absolute path. A mismatch warns only when its state changes, so repeated
// bookmarks on the same changed clip warn once. The clip's path as the case stores it is returned.
// An unlisted clip is added with its absolute path and hash. If the hash fails, "" is returned and
// the caller reports the case as not saved.
std::string CCaseController::CaseClip(const std::string& absolute)
{
    const std::string sha = m_dialog.Digest().Sha256(
        absolute, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    for (const CASE_CLIP& c : m_case.clips)
        if (Absolute(ResolveCasePath(m_casePath.toStdString(), c.path)) == absolute) {
            const bool same = !sha.empty() && sha == c.sha256;
            const CLIP_HASH_STATE state = same ? CLIP_HASH_STATE::SAME
                                          : sha.empty() ? CLIP_HASH_STATE::UNREADABLE
                                                        : CLIP_HASH_STATE::CHANGED;
            if (!same && m_states[c.path] != state)
                Notice(true, Text("CLIPCHANGED", "This clip no longer matches the SHA-256 the case holds for it; "
                                                 "its bookmarks are flagged:") +
                                 "\n" + QDir::toNativeSeparators(Qs(absolute)));
            m_states[c.path] = state;
            return c.path;
        }
    if (sha.empty())
        return std::string();
    m_case.clips.push_back({absolute, sha});
    m_states[absolute] = CLIP_HASH_STATE::SAME;
    return absolute;
}

// While playing, the player is paused and events are served in 20 ms slices until the thread is
// idle and stopped, or three seconds pass. This way the frame read is the one that stays on
// screen. A negative shown frame makes no bookmark.
void CCaseController::BookmarkCommand()
{
    CPlayerCore& core = m_dialog.Core();
    if (!core.m_bClipOpened.load())
        return;
    if (core.Transport() == TransportState::Playing) {
        m_dialog.PauseCommand();
        QElapsedTimer waited;
        waited.start();
        while (!(core.Thread().Idle() && !core.Thread().Playing()) && waited.elapsed() < kPauseWaitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    const int64_t frame = core.Thread().ShownVideoFrame();
    if (frame >= 0)
        Bookmark(frame, -1);
}

void CCaseController::BookmarkRangeCommand()
{
    if (!m_dialog.Core().m_bClipOpened.load())
        return;
    if (m_dialog.MarkIn() < 0 || m_dialog.MarkOut() < 0) {
        Notice(true, Text("NORANGE", "Mark the range with I and O first."));
        return;
    }
    Bookmark(m_dialog.MarkIn(), m_dialog.MarkOut());
}

void CCaseController::Bookmark(int64_t frame, int64_t endFrame)
{
    // The frame as recorded, for the panel's thumbnail, time and camera.
    STILL_INPUT input;
    std::vector<uint8_t> held;
    const bool still = m_dialog.RecordedStill(&input, &held) && m_dialog.Core().Thread().ShownVideoFrame() == frame;
    const QString what = endFrame >= 0 ? Text("RANGEWHAT", "Frames %1 to %2").arg(frame).arg(endFrame)
                                       : Text("FRAMEWHAT", "Frame %1").arg(frame);
    QString label, note;
    auto text = [this](const char* k, const char* d) { return Text(k, d); };
    if (m_askBookmark) {
        if (!m_askBookmark(what, &label, &note))
            return;
    } else {
        CBookmarkDialog ask(text, what, CBookmarkDialog::Labels(text), &m_dialog);
        if (ask.exec() != QDialog::Accepted)
            return;
        label = ask.Label();
        note = ask.Note();
    }
    CBookmarkDialog::RememberLabel(label, text);
    if (!EnsureCase())
        return;
    const std::string clip = CaseClip(Absolute(m_dialog.Core().ClipPath()));
    if (clip.empty()) {
        Notice(true, Text("NOTSAVED", "The case could not be saved:") + "\n" + Qs(m_dialog.Core().ClipPath()));
        return;
    }
    CASE_BOOKMARK b;
    for (const CASE_BOOKMARK& o : m_case.bookmarks)
        b.id = std::max(b.id, o.id);
    ++b.id;
    b.clipPath = clip;
    b.frame = frame;
    b.endFrame = endFrame;
    b.label = label.left(int(kMaxCaseShortText)).toStdString();
    b.note = note.toStdString();
    b.createdUtc = MakeAuditEntry("bookmark", QUORVEX_VERSION).timeUtc;
    b.timeOffset = m_dialog.GridOffsetTextHere();
    if (still)
        m_details[b.id] = StillDetails(input);
    m_case.bookmarks.push_back(std::move(b));
    Save();
    SetPanelVisible(true);
}

// Nothing is recorded without a case. The entry's time is taken now, with absolute paths. The
// hashes run on a separate thread, and the entry waits in m_pending in action order.
void CCaseController::Audit(const std::string& action, const std::string& clip, const std::string& output)
{
    if (m_casePath.isEmpty())
        return;
    PENDING_AUDIT p;
    p.entry = MakeAuditEntry(action, QUORVEX_VERSION);
    p.entry.clipPath = clip.empty() ? std::string() : Absolute(clip);
    p.entry.outputPath = output.empty() ? std::string() : Absolute(output);
    p.hashes = std::async(std::launch::async, HashBoth, p.entry.clipPath, p.entry.outputPath);
    m_pending.push_back(std::move(p));
}

// Without wait, flushing stops at the first entry whose hashes are not ready. Audit order thus
// stays action order even when a later hash finishes first. One save covers all entries moved.
void CCaseController::FlushAudit(bool wait)
{
    bool added = false;
    while (!m_pending.empty() && (wait || Ready(m_pending.front().hashes))) {
        PENDING_AUDIT& p = m_pending.front();
        const auto [clipSha, outputSha] = p.hashes.get();
        p.entry.clipSha256 = clipSha;
        p.entry.outputSha256 = outputSha;
        m_case.audit.push_back(p.entry);
        m_pending.erase(m_pending.begin());
        added = true;
    }
    if (added)
        Save();
}

// Each save stamps the current date order. The language is written only once, and camera offsets
// only when the hook gives some. Only the first failure in a row opens a message, and a success
// clears it so the next failure warns again.
void CCaseController::Save()
{
    if (m_casePath.isEmpty())
        return;
    // The date order as seen now; the language the case was begun in.
    m_case.settings.dateOrder = m_dialog.DateFormat() == DATE_ORDER_MDY ? "mdy" : "dmy";
    if (m_case.settings.language.empty())
        m_case.settings.language = QFileInfo(Qs(m_dialog.LanguagePath())).completeBaseName().toStdString();
    if (m_currentOffsets)
        if (const auto offsets = m_currentOffsets())
            m_case.settings.cameraOffsets = *offsets;
    std::string error;
    if (SaveCaseFile(m_casePath.toStdString(), m_case, &error)) {
        m_saveError.clear();
    } else {
        const bool first = m_saveError.isEmpty();
        m_saveError = Qs(error);
        if (first && !m_closing)
            Notice(true, Text("NOTSAVED", "The case could not be saved:") + "\n" + m_saveError);
    }
    Refresh();
}

// Saves only when the hook gives offsets that differ from those already in the case.
void CCaseController::CameraOffsetsChanged()
{
    if (!m_currentOffsets)
        return;
    const auto offsets = m_currentOffsets();
    if (offsets && *offsets != m_case.settings.cameraOffsets)
        Save();
}

// All rows are rebuilt from the case. Thumbnail, time and camera exist only for bookmarks in
// m_details. A clip with no state yet shows "checking..." while a check runs, or nothing
// otherwise. Any state other than SAME flags the row.
void CCaseController::Refresh()
{
    if (!m_panel)
        return;
    std::vector<LOG_ROW> rows;
    for (const CASE_BOOKMARK& b : m_case.bookmarks) {
        LOG_ROW row;
        row.frame = b.endFrame >= 0 ? Text("RANGEROW", "%1 to %2").arg(b.frame).arg(b.endFrame) : QString::number(b.frame);
        row.range = b.endFrame >= 0;
        const auto d = m_details.find(b.id);
        if (d != m_details.end()) {
            row.thumbnail = QPixmap::fromImage(d->second.thumbnail);
            row.time = d->second.time;
            row.camera = d->second.camera;
        }
        row.clipPath = QDir::toNativeSeparators(Qs(b.clipPath));
        row.clip = QFileInfo(Qs(b.clipPath)).fileName();
        row.label = Qs(b.label);
        row.note = Qs(b.note);
        const auto s = m_states.find(b.clipPath);
        if (s == m_states.end()) {
            row.state = m_check.valid() ? Text("CHECKING", "checking...") : QString();
        } else {
            row.state = StateText(s->second, [this](const char* key, const char* def) {
                return Qs(m_dialog.GetString("CASELOG", key, def));
            });
            row.flagged = s->second != CLIP_HASH_STATE::SAME;
        }
        rows.push_back(std::move(row));
    }
    m_panel->SetRows(rows);
    m_panel->SetCaseLine(m_casePath.isEmpty() ? QString() : QDir::toNativeSeparators(m_casePath));
    m_panel->SetUndoEnabled(!m_undo.empty());
}

// Runs every 100 ms and first catches language changes, then finished audit hashes, then a
// finished clip check.
void CCaseController::Poll()
{
    if (m_dialog.LanguagePath() != m_shownLanguage)
        Relabel();
    FlushAudit(false);
    if (Ready(m_check))
        TakeCheck();
    if (m_seek) {
        CPlayerCore& core = m_dialog.Core();
        // The pending seek waits until the opened clip is the one asked for and its thread is
        // idle. The player is then paused and seeks exactly. For an export, the range is set
        // before the export command runs.
        if (core.m_bClipOpened.load() && Absolute(core.ClipPath()) == m_seek->path && core.Thread().Idle()) {
            const int64_t frame = m_seek->frame, exportTo = m_seek->exportTo;
            m_seek.reset();
            m_dialog.PauseCommand();
            core.ExactSeek(int(frame));
            if (exportTo >= 0) {
                m_dialog.SetExportRange(frame, exportTo);
                m_dialog.ExportClipCommand();
            }
        }
    }
}

// Frames above INT32_MAX are skipped because ExactSeek takes an int. For a missing file the
// pending seek is dropped and OpenCurrentPath reports it. A different clip is opened first. The
// immediate Poll seeks at once when the right clip is already open and idle.
void CCaseController::GoToBookmark(int index, int64_t exportTo)
{
    if (index < 0 || size_t(index) >= m_case.bookmarks.size())
        return;
    const CASE_BOOKMARK& b = m_case.bookmarks[size_t(index)];
    if (b.frame > INT32_MAX)
        return;
    const std::string path = Absolute(ResolveCasePath(m_casePath.toStdString(), b.clipPath));
    if (!QFileInfo(Qs(path)).isFile()) {
        m_seek.reset();
        m_dialog.OpenCurrentPath(Qs(path));  // says that it is not there
        return;
    }
    m_seek = std::make_unique<PENDING_SEEK>();
    m_seek->path = path;
    m_seek->frame = b.frame;
    m_seek->exportTo = exportTo;
    CPlayerCore& core = m_dialog.Core();
    if (!core.m_bClipOpened.load() || Absolute(core.ClipPath()) != m_seek->path)
        m_dialog.OpenCurrentPath(Qs(m_seek->path));
    Poll();
}

// Replaces the note of the bookmark at index and saves; an index outside the list changes nothing
// and returns false.
bool CCaseController::EditNote(int index, const QString& note)
{
    if (index < 0 || size_t(index) >= m_case.bookmarks.size())
        return false;
    m_case.bookmarks[size_t(index)].note = note.toStdString();
    Save();
    return true;
}

// Indexes are sorted and made unique, then erased from the highest down so lower ones stay valid.
// Deleting [5,2,5] erases 5 and then 2 and keeps [(2,b2),(5,b5)] as one undo step. Out-of-range
// indexes are skipped.
void CCaseController::DeleteBookmarks(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<std::pair<size_t, CASE_BOOKMARK>> removed;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < 0 || size_t(*it) >= m_case.bookmarks.size())
            continue;
        removed.insert(removed.begin(), {size_t(*it), m_case.bookmarks[size_t(*it)]});
        m_case.bookmarks.erase(m_case.bookmarks.begin() + *it);
    }
    if (removed.empty())
        return;
    m_undo.push_back(std::move(removed));
    Save();
}

// Undo reinserts in ascending order, so b2 returns to 2 before b5 returns to 5. A position beyond
// the list's current end is clamped to it.
bool CCaseController::UndoDelete()
{
    if (m_undo.empty())
        return false;
    for (auto& [at, b] : m_undo.back())
        m_case.bookmarks.insert(m_case.bookmarks.begin() + std::min(at, m_case.bookmarks.size()), b);
    m_undo.pop_back();
    Save();
    return true;
}

// When the action's check differs, setChecked fires toggled, which calls this again with a
// matching state that does the work. On first show the panel goes 8 pixels under the window,
// lifted to fit above the screen's bottom, with x no further left than the screen's left; later
// shows keep the user's position.
void CCaseController::SetPanelVisible(bool visible)
{
    if (m_panelAction->isChecked() != visible) {
        m_panelAction->setChecked(visible);  // comes back here
        return;
    }
    if (visible) {
        Refresh();
        if (!m_placed) {
            // Under the window where there is room, else over its foot; on its screen.
            const QRect frame = m_dialog.frameGeometry();
            const QRect screen = m_dialog.screen() ? m_dialog.screen()->availableGeometry() : QRect();
            int y = frame.bottom() + 8;
            if (screen.isValid() && y + m_panel->height() > screen.bottom())
                y = std::max(screen.top(), screen.bottom() - m_panel->height());
            m_panel->move(screen.isValid() ? std::max(frame.left(), screen.left()) : frame.left(), y);
            m_placed = true;
        }
        m_panel->show();
    } else {
        m_panel->hide();
    }
}
