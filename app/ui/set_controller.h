// CSetController: evidence sets in the player's window. It adds File >
// "Open folder...", the View menu's "Clips panel" (F9) and "Play on into
// the next clip", takes folders and several clips dropped on the window,
// loads the set on a thread of its own, verifies it and scans its clips'
// activity in the background (the heat in the timeline's lanes),
// and keeps the Clips panel and the timeline in step with the clip that
// plays: a double click or a click on the timeline opens a clip (at the
// exact frame of that time), and at the end of a clip the next one of the
// same camera plays on when it starts within the setting's 2 s; a longer
// gap pauses with the gap shown. The dialog's own code is not changed.
#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <thread>

#include "app/playback/player_view.h"
#include "app/set/clip_set_model.h"

class QAction;
class QTimer;
class CClipsTableModel;
class CClipsWindow;
class CPlayerDialog;
class CSetActivity;
class CSetVerifier;

class CSetController : public QObject {
    Q_OBJECT
public:
    explicit CSetController(CPlayerDialog& dialog);
    ~CSetController() override;

    // Loads the clips of paths (folders, with their subfolders, and files)
    // as the set, shows the panel and starts the verification.
    void OpenSet(const QStringList& paths);
    // Opens set clip index and shows the frame at time ms (-1: its start);
    // plays when play is set.
    void OpenClip(int clip, int64_t ms, bool play);
    // Opens set clip index paused on video frame `frame` exactly.
    void OpenClipFrame(int clip, int64_t frame);
    // The Clips panel's visibility (F9).
    void SetPanelVisible(bool visible);

    // The paths of a command line or a drop that make a set: any folder, or
    // more than one file. Empty when they are one clip (or nothing).
    static QStringList SetPaths(const QStringList& paths);

    CClipSet& Set() { return m_set; }
    CClipsWindow* Window() const { return m_window; }
    CClipsTableModel* Model() const { return m_model; }
    CSetActivity* Activity() const { return m_activity.get(); }
    bool Loading() const { return m_loading; }
    // Continuous playback: the next clip plays on when it starts within
    // JoinMs() of the end (setting "set/joinMs", 2000 by default).
    bool PlayOn() const;
    int64_t JoinMs() const { return m_joinMs; }
    // What the panel's progress line says now.
    QString ProgressText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens set clip index and shows video frame `frame` (-1: its start).
    void OpenAt(int clip, int64_t frame, bool play);
    void InstallActions();
    void OpenFolderCommand();
    void Poll();
    void LoadFinished();
    void RefreshViews();
    // The timeline's heat follows the activity scans as they finish.
    void RefreshHeat();
    void FollowPlayback();
    void ClipEnded(int clip);
    void Relabel();
    // The camera filter's list from the set's lanes.
    void ShowCameras();
    QString Text(const char* key, const char* def) const;

    CPlayerDialog& m_dialog;
    CClipSet m_set;
    std::unique_ptr<CSetVerifier> m_verifier;
    std::unique_ptr<CSetActivity> m_activity;
    uint64_t m_shownHeat = UINT64_MAX;
    std::thread m_loader;
    bool m_loading = false;
    CClipsTableModel* m_model = nullptr;
    CClipsWindow* m_window = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_panelAction = nullptr;
    QAction* m_playOnAction = nullptr;
    QTimer* m_timer = nullptr;
    uint64_t m_shownList = UINT64_MAX;  // the set's list generation the views show
    uint64_t m_shownGeneration = 0;
    unsigned m_polls = 0;
    int m_shownDateOrder = -1;
    std::string m_shownLanguage;
    int64_t m_joinMs = 2000;
    TransportState m_lastTransport = TransportState::Stopped;
    int m_playing = -1;  // the set clip on screen, -1 none
    QString m_gapText;
    bool m_placed = false;
    // An open waiting for the clip to be opened: then the seek and play.
    struct PENDING {
        std::string path;
        int64_t frame = -1;
        bool play = false;
    };
    std::unique_ptr<PENDING> m_pending;
};
