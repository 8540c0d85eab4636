// CCaseController: the viewing log in the player's window. It adds B
// (bookmark the frame on screen, with a label and a note) and Shift+B (the
// range from I to O), File > "Open case..." and "Export viewing log...",
// and the View menu's Log panel and audit log. The case is saved after
// every change, whole or not at all, in a folder the user chose (by default
// one of their own, never the clip's); every open, snapshot, print, export
// and verification report of the window is appended to its audit log with
// the clip's and the output's SHA-256 (hashed on threads of their own). A
// clip whose SHA-256 no longer matches the case's is flagged in the panel.
// The dialog's own code only reports what it did (its audit sink).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/case/case_clips.h"
#include "app/case/case_file.h"
#include "app/ui/case_details.h"

class QAction;
class QTimer;
class CLogPanel;
class CPlayerDialog;

class CCaseController : public QObject {
    Q_OBJECT
public:
    explicit CCaseController(CPlayerDialog& dialog);
    ~CCaseController() override;

    // B: the frame on screen (playback pauses first). Shift+B: the range
    // marked with I and O. Each asks for a label and a note; a first
    // bookmark asks where to save the case.
    void BookmarkCommand();
    void BookmarkRangeCommand();
    // File > Open case...; OpenCase says why a file cannot be opened.
    void OpenCaseCommand();
    bool OpenCase(const QString& path);
    // File > Export viewing log...: NAME.pdf (the printing path), NAME.html
    // and NAME.csv together.
    void ExportLogCommand();
    // Writes the three files beside base (without extension); false with
    // the reason in *error.
    bool ExportLog(const QString& base, QString* error);

    // The Log panel's commands, by bookmark index.
    // Shows that frame, paused; with exportTo, then exports frame..exportTo
    // as Export clip does.
    void GoToBookmark(int index, int64_t exportTo = -1);
    bool EditNote(int index, const QString& note);
    void DeleteBookmarks(std::vector<int> indexes);
    bool UndoDelete();

    void SetPanelVisible(bool visible);
    void ShowAuditLog();

    const CASE_FILE& Case() const { return m_case; }
    const QString& CasePath() const { return m_casePath; }
    CLogPanel* Panel() const { return m_panel; }
    // The clips' states as the last check found them (by case path).
    const std::map<std::string, CLIP_HASH_STATE>& ClipStates() const { return m_states; }
    // Hashes still on their way (the check of an opened case, audit entries).
    bool Busy() const { return m_check.valid() || !m_pending.empty(); }
    // The last save's error, "" when it succeeded.
    const QString& SaveError() const { return m_saveError; }

    // Tests: replace the questions. asker fills label and note, false for
    // cancel; chooser gets a caption and a proposed path and returns the
    // chosen one or "".
    void SetBookmarkAsker(std::function<bool(const QString& what, QString* label, QString* note)> asker)
    {
        m_askBookmark = std::move(asker);
    }
    void SetPathChooser(std::function<QString(const QString& caption, const QString& proposed, bool save)> chooser)
    {
        m_choosePath = std::move(chooser);
    }
    void SetNoteEditor(std::function<bool(const QString& note, QString* edited)> editor)
    {
        m_editNote = std::move(editor);
    }

    // Cameras side by side: its offsets now (none while it has no window)
    // are saved with the case, and an opened case's are handed to it.
    void SetCameraOffsetLink(std::function<std::optional<std::vector<CASE_CAMERA_OFFSET>>()> current,
                             std::function<void(const std::vector<CASE_CAMERA_OFFSET>&)> apply)
    {
        m_currentOffsets = std::move(current);
        m_applyOffsets = std::move(apply);
    }
    // Saves the case when one is open and the offsets changed.
    void CameraOffsetsChanged();

private:
    struct PENDING_AUDIT {
        CASE_AUDIT_ENTRY entry;
        std::future<std::pair<std::string, std::string>> hashes;  // the clip's and the output's
    };
    struct PENDING_SEEK {
        std::string path;
        int64_t frame = -1;
        int64_t exportTo = -1;  // then the range frame..exportTo is exported
    };

    void InstallActions();
    void Relabel();
    QString Text(const char* key, const char* def) const;
    // A menu item's text as a dialog title.
    QString Title(const char* key, const char* def) const;
    void Notice(bool error, const QString& text);
    void Bookmark(int64_t frame, int64_t endFrame);
    // A case to add to: the open one, or a new one saved where the user
    // chooses; false when cancelled.
    bool EnsureCase();
    QString ChoosePath(const QString& caption, const QString& proposed, bool save);
    // The clip as the case names it (added with its SHA-256 when new).
    std::string CaseClip(const std::string& absolute);
    void Audit(const std::string& action, const std::string& clip, const std::string& output);
    void Save();
    void Refresh();
    void Poll();
    void FlushAudit(bool wait);
    // The check of an opened case is done: states, details, a notice.
    void TakeCheck();
    // The language file of the case's page (its own language where it is there).
    std::string CaseLanguageFile() const;

    CPlayerDialog& m_dialog;
    CASE_FILE m_case;
    QString m_casePath;
    QString m_saveError;
    std::map<std::string, CLIP_HASH_STATE> m_states;
    std::future<CASE_SCAN> m_check;  // of the case opened last
    std::map<uint64_t, BOOKMARK_DETAILS> m_details;  // by bookmark id
    std::vector<PENDING_AUDIT> m_pending;
    std::unique_ptr<PENDING_SEEK> m_seek;
    std::vector<std::vector<std::pair<size_t, CASE_BOOKMARK>>> m_undo;

    CLogPanel* m_panel = nullptr;
    QTimer* m_timer = nullptr;
    QAction* m_bookmark = nullptr;
    QAction* m_bookmarkRange = nullptr;
    QAction* m_openCase = nullptr;
    QAction* m_exportLog = nullptr;
    QAction* m_panelAction = nullptr;
    QAction* m_auditAction = nullptr;
    std::string m_shownLanguage;
    bool m_placed = false;
    bool m_closing = false;  // no notices while the window goes

    std::function<bool(const QString&, QString*, QString*)> m_askBookmark;
    std::function<QString(const QString&, const QString&, bool)> m_choosePath;
    std::function<bool(const QString&, QString*)> m_editNote;
    std::function<std::optional<std::vector<CASE_CAMERA_OFFSET>>()> m_currentOffsets;
    std::function<void(const std::vector<CASE_CAMERA_OFFSET>&)> m_applyOffsets;
};
