// CSetController.
#include "app/ui/set_controller.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include "app/set/set_verifier.h"
#include "app/set/timeline_layout.h"
#include "app/ui/clips_table_model.h"
#include "app/ui/clips_window.h"
#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"
#include "app/ui/set_activity.h"
#include "app/ui/set_timeline.h"

namespace {

// The fast rate, used while a set is loaded, loading, or an open is pending.
constexpr int kPollMs = 50;
// With no set loaded only the language and the date order are followed.
constexpr int kIdlePollMs = 500;

QSettings Store() { return QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex")); }

// Rounds to the nearest second, then gives h:mm:ss with unpadded hours: 90 500 ms gives 91 s,
// shown as "0:01:31".
QString Duration(int64_t ms)
{
    const int64_t s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Only local-file URLs are kept; any other URL in the drop is ignored.
QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

}  // namespace

CSetController::CSetController(CPlayerDialog& dialog) : QObject(&dialog), m_dialog(dialog)
{
    // Read once here, so a changed setting counts from the next controller on.
    m_joinMs = Store().value(QStringLiteral("set/joinMs"), 2000).toLongLong();
    // The model's labels come from the dialog's "CLIPS" strings through Text.
    m_model = new CClipsTableModel([this](const char* key, const char* def) { return Text(key, def); }, this);
    m_window = new CClipsWindow(m_model, &dialog);
    m_window->hide();
    // A double click in the panel opens the clip at its start and plays it.
    connect(m_window, &CClipsWindow::ClipActivated, this, [this](int clip) { OpenClip(clip, -1, true); });
    // A click in a lane opens the clip of that camera that covers the time, paused at that frame;
    // ClipAt below zero, as on a gap, does nothing.
    connect(m_window->Timeline(), &CSetTimeline::LaneClicked, this, [this](const QString& camera, qint64 ms) {
        const long clip = m_set.ClipAt(camera.toStdString(), ms);
        if (clip >= 0)
            OpenClip(int(clip), ms, false);
    });
    InstallActions();
    // Lets the controller take drags and drops of sets before the dialog sees them.
    dialog.installEventFilter(this);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CSetController::Poll);
    // Starts at the idle rate; OpenSet and Poll switch the interval as the state changes.
    m_timer->start(kIdlePollMs);
    // The language and date order of now; the poll follows their changes.
    m_shownDateOrder = m_dialog.DateFormat();
    m_model->SetDateOrder(m_shownDateOrder);
    m_shownLanguage = m_dialog.LanguagePath();
    Relabel();
}

CSetController::~CSetController()
{
    if (m_verifier)
        m_verifier->Cancel();
    if (m_activity)
        m_activity->Cancel();
    if (m_loader.joinable())
        m_loader.join();
}

QString CSetController::Text(const char* key, const char* def) const
{
    return QString::fromStdString(m_dialog.GetString("CLIPS", key, def));
}

bool CSetController::PlayOn() const { return m_playOnAction && m_playOnAction->isChecked(); }

void CSetController::InstallActions()
{
    // The File menu is the one that holds the dialog's Open action, and the View menu is found by
    // object name; when either is missing, its actions are simply not put in a menu.
    QMenuBar* bar = m_dialog.findChild<QMenuBar*>();
    QAction* open = m_dialog.Action(ID_FILE_OPEN);
    QMenu* file = nullptr;
    QMenu* view = nullptr;
    if (bar) {
        for (QAction* a : bar->actions()) {
            QMenu* menu = a->menu();
            if (!menu)
                continue;
            if (open && menu->actions().contains(open))
                file = menu;
            if (menu->objectName() == QStringLiteral("viewMenu"))
                view = menu;
        }
    }
    m_openFolder = new QAction(this);
    m_openFolder->setObjectName(QStringLiteral("openFolder"));
    connect(m_openFolder, &QAction::triggered, this, &CSetController::OpenFolderCommand);
    if (file) {
        const QList<QAction*> items = file->actions();
        const int at = int(items.indexOf(open));
        // Goes right after Open; when Open is last or not found, a null "before" appends the
        // action at the end.
        file->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, m_openFolder);
    }

    m_panelAction = new QAction(this);
    m_panelAction->setObjectName(QStringLiteral("clipsPanelAction"));
    m_panelAction->setCheckable(true);
    m_panelAction->setShortcut(QKeySequence(Qt::Key_F9));
    // An application shortcut, with the action added to the dialog below, so F9 also works with
    // the Clips window focused or with no View menu.
    m_panelAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_panelAction, &QAction::toggled, this, &CSetController::SetPanelVisible);
    m_playOnAction = new QAction(this);
    m_playOnAction->setObjectName(QStringLiteral("playOnAction"));
    m_playOnAction->setCheckable(true);
    // Play on is on by default; each toggle is saved at once.
    m_playOnAction->setChecked(Store().value(QStringLiteral("set/playOn"), true).toBool());
    connect(m_playOnAction, &QAction::toggled, this,
            [](bool on) { Store().setValue(QStringLiteral("set/playOn"), on); });
    if (view) {
        view->addSeparator();
        view->addAction(m_panelAction);
        view->addAction(m_playOnAction);
    }
    m_dialog.addAction(m_panelAction);
}

void CSetController::Relabel()
{
    auto menu = [this](const char* key, const char* def) {
        return QString::fromStdString(m_dialog.GetString("MENU", key, def));
    };
    m_openFolder->setText(menu("OPENFOLDER", "Open &folder..."));
    m_panelAction->setText(menu("CLIPSPANEL", "Clips panel"));
    m_playOnAction->setText(menu("PLAYON", "Play on into the next clip"));
    m_window->setWindowTitle(Text("TITLE", "Clips"));
    m_model->Relabel();
    ShowCameras();
    m_window->Progress()->setText(ProgressText());
}

void CSetController::ShowCameras()
{
    QStringList cameras;
    for (const CAMERA_LANE& lane : m_set.Lanes(m_joinMs))
        cameras << QString::fromStdString(lane.name);
    m_window->SetCameras(cameras, Text("ALLCAMERAS", "All cameras"));
}

QStringList CSetController::SetPaths(const QStringList& paths)
{
    bool folder = false;
    for (const QString& p : paths)
        folder |= QFileInfo(p).isDir();
    // One plain file gives empty so the caller opens it as a single clip: {a.mp4} gives empty,
    // {a.mp4, b.mp4} or {folder} come back as they are.
    return folder || paths.size() > 1 ? paths : QStringList();
}

bool CSetController::eventFilter(QObject* watched, QEvent* event)
{
    // Both event types can be cast to QDropEvent, since QDragEnterEvent derives from it; accepting
    // the enter is what lets the Drop arrive.
    if (watched == &m_dialog && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = SetPaths(LocalPaths(drop->mimeData()));
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                OpenSet(paths);
            // Consumed so the dialog does not also open the dropped paths; other events go on
            // unchanged.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CSetController::OpenFolderCommand()
{
    CPlayerSettings settings;
    // The title is the menu text without its '&' and "...".
    const QString folder = QFileDialog::getExistingDirectory(
        &m_dialog, QString::fromStdString(m_dialog.GetString("MENU", "OPENFOLDER", "Open folder")).remove('&').remove(QStringLiteral("...")),
        settings.OpenFolder());
    if (folder.isEmpty())
        return;
    settings.SetOpenFolder(folder);
    OpenSet({folder});
}

void CSetController::OpenSet(const QStringList& paths)
{
    // The verifier, the scans and any earlier load all use m_set, so each is stopped or joined
    // before the set is loaded again.
    if (m_verifier)
        m_verifier->Cancel();
    if (m_activity)
        m_activity->Cancel();
    if (m_loader.joinable())
        m_loader.join();
    std::vector<std::string> arguments;
    for (const QString& p : paths)
        arguments.push_back(QFileInfo(p).absoluteFilePath().toStdString());
    m_loading = true;
    m_gapText.clear();
    m_window->Progress()->setText(ProgressText());
    SetPanelVisible(true);
    m_timer->setInterval(kPollMs);
    // The paths are captured by value; the load runs on m_loader and LoadFinished is queued to the
    // GUI thread, so there the join returns at once.
    m_loader = std::thread([this, arguments] {
        m_set.Load(arguments, true);
        QMetaObject::invokeMethod(this, [this] { LoadFinished(); }, Qt::QueuedConnection);
    });
}

void CSetController::LoadFinished()
{
    if (m_loader.joinable())
        m_loader.join();
    m_loading = false;
    // UINT64_MAX matches no list generation, so RefreshViews takes the new list whole.
    m_shownList = UINT64_MAX;
    RefreshViews();
    ShowCameras();
    // A new verifier per set; the previous one, cancelled in OpenSet, is destroyed by this
    // assignment.
    m_verifier = std::make_unique<CSetVerifier>(m_set);
    m_verifier->Start();
    std::vector<std::string> clips;
    for (const SET_CLIP& c : m_set.Clips())
        clips.push_back(c.path);
    if (!m_activity)
        m_activity = std::make_unique<CSetActivity>();
    // The scanner is reused; its Start cancels the old scans and clears their scores.
    m_activity->Start(std::move(clips));
    // Forces the next RefreshHeat to rebuild the heat.
    m_shownHeat = UINT64_MAX;
}

QString CSetController::ProgressText() const
{
    if (m_loading)
        return Text("LOADING", "Reading the clips...");
    if (!m_gapText.isEmpty())
        return m_gapText;
    const size_t total = m_set.Size();
    if (total == 0)
        return Text("NOCLIPS", "No clips in this folder.");
    // Done is zero before a verifier exists, for example "Clips checked: 0 of 10" during the first
    // poll.
    const size_t done = m_verifier ? m_verifier->Done() : 0;
    return Text("PROGRESS", "Clips checked: %1 of %2").arg(done).arg(total);
}

void CSetController::SetPanelVisible(bool visible)
{
    // Checking the action emits toggled, which calls back in with the states in agreement, so the
    // window changes once and the menu tick matches it.
    if (m_panelAction->isChecked() != visible) {
        m_panelAction->setChecked(visible);  // comes back here through toggled
        return;
    }
    if (visible && !m_placed) {
        // Beside the window, as tall as it, on its screen: right of it where
        // there is room, else left of it, else over its right edge.
        const QRect frame = m_dialog.frameGeometry();
        const QRect screen = m_dialog.screen() ? m_dialog.screen()->availableGeometry() : QRect();
        // With frame right 1000 and screen right 1919, x is 1008 and 1008+860 fits; with frame
        // right 1200 and frame left 300 neither side fits, so x becomes 1919-860 = 1059, over the
        // window's right part. Placed only the first time; later showings keep where the window
        // is.
        const int w = 860, h = std::max(frame.height(), 420);
        int x = frame.right() + 8;
        if (screen.isValid() && x + w > screen.right()) {
            x = frame.left() - 8 - w >= screen.left() ? frame.left() - 8 - w : screen.right() - w;
        }
        m_window->resize(w, h);
        // Never left of the screen's left edge.
        m_window->move(std::max(x, screen.isValid() ? screen.left() : x), frame.top());
        m_placed = true;
    }
    m_window->setVisible(visible);
}

void CSetController::RefreshViews()
{
    // A changed list generation rebuilds the views whole; otherwise only the clips changed since
    // m_shownGeneration are sent.
    const uint64_t list = m_set.ListGeneration();
    if (list != m_shownList) {
        // A new list: the views take it whole.
        m_shownList = list;
        m_shownGeneration = m_set.Generation();
        const std::vector<SET_CLIP> clips = m_set.Clips();
        m_model->Refresh(clips);
        m_window->Timeline()->SetClips(clips, BuildLanes(clips, m_joinMs));
        m_window->Progress()->setText(ProgressText());
        return;
    }
    if (m_set.Generation() == m_shownGeneration)
        return;
    // The same list: only the clips whose state changed since.
    std::vector<std::pair<size_t, SET_CLIP>> changed;
    // ChangedSince fills the changed clips and returns the generation they bring the views up to.
    m_shownGeneration = m_set.ChangedSince(m_shownGeneration, &changed);
    m_model->Update(changed);
    m_window->Timeline()->UpdateClips(changed);
    m_window->Progress()->setText(ProgressText());
    // Clip updates can move bars, so the heat is forced to refresh with them.
    m_shownHeat = UINT64_MAX;
    RefreshHeat();
}

void CSetController::RefreshHeat()
{
    // Nothing to do when no scan finished since the last refresh.
    if (!m_activity || m_activity->Generation() == m_shownHeat)
        return;
    m_shownHeat = m_activity->Generation();
    std::vector<ACTIVITY_SCORES> heat;
    // The heat is in set clip order, matching the timeline's clip indices; unscanned clips get
    // null.
    for (const SET_CLIP& c : m_set.Clips())
        heat.push_back(m_activity->ScoresOf(c.path));
    m_window->Timeline()->SetHeat(std::move(heat));
}

void CSetController::Poll()
{
    if (m_dialog.DateFormat() != m_shownDateOrder) {
        m_shownDateOrder = m_dialog.DateFormat();
        m_model->SetDateOrder(m_shownDateOrder);
    }
    if (m_dialog.LanguagePath() != m_shownLanguage) {
        m_shownLanguage = m_dialog.LanguagePath();
        // Relabel rewrites the progress line, so the views are brought up to date to match it.
        Relabel();
        // The progress text just made must not run ahead of the views.
        if (!m_loading)
            RefreshViews();
    }
    // The views follow the verifier four times a second.
    if (!m_loading && ++m_polls % 5 == 0) {
        RefreshViews();
        RefreshHeat();
    }
    FollowPlayback();
    // Every fifth tick at 50 ms makes the four refreshes a second; with no set, no load and
    // nothing pending the idle rate is enough.
    const int interval = m_loading || m_pending || m_set.Size() > 0 ? kPollMs : kIdlePollMs;
    if (m_timer->interval() != interval)
        m_timer->setInterval(interval);
}

void CSetController::OpenClip(int clip, int64_t ms, bool play)
{
    const SET_CLIP c = m_set.Clip(size_t(clip));
    if (!c.path.empty())
        OpenAt(clip, ms < 0 ? -1 : FrameAtMs(c, ms), play);
}

void CSetController::OpenClipFrame(int clip, int64_t frame) { OpenAt(clip, frame, false); }

void CSetController::OpenAt(int clip, int64_t frame, bool play)
{
    const SET_CLIP c = m_set.Clip(size_t(clip));
    // An empty path ends here with nothing changed.
    if (c.path.empty())
        return;
    m_gapText.clear();
    auto pending = std::make_unique<PENDING>();
    pending->path = c.path;
    pending->frame = frame;
    pending->play = play;
    // A new open replaces any open still pending.
    m_pending = std::move(pending);
    m_playing = clip;
    m_window->SelectClip(clip);
    CPlayerCore& core = m_dialog.Core();
    // The clip is reopened only when another path is open or it is not opened yet; for the clip
    // already open only the seek and play follow.
    if (core.ClipPath() != c.path || !core.m_bClipOpened.load())
        m_dialog.OpenCurrentPath(QString::fromStdString(c.path));
    FollowPlayback();
}

void CSetController::FollowPlayback()
{
    CPlayerCore& core = m_dialog.Core();
    const std::string path = core.ClipPath();
    const bool opened = core.m_bClipOpened.load() != 0 && core.m_nTotalFrames.load() > 0;
    // The open is carried out once the playback thread has handled it.
    if (m_pending && opened && path == m_pending->path && core.Thread().Idle()) {
        // An open plays from the start; a pick on the timeline shows its
        // frame paused.
        if (!m_pending->play)
            m_dialog.PauseCommand();
        // Frame -1 leaves the clip at its start.
        if (m_pending->frame >= 0)
            core.ExactSeek(int(m_pending->frame));
        // Play is sent only when not already playing, so a clip that opened playing is not
        // toggled.
        if (m_pending->play && core.Transport() != TransportState::Playing)
            m_dialog.PlayCommand();
        m_pending.reset();
        // Stored so the state reached by the seek is not taken as a clip's end on the next call.
        m_lastTransport = core.Transport();
        return;
    }
    // The set index of the open path, -1 when it is not in the set or there is none.
    const long clip = path.empty() || m_set.Size() == 0 ? -1 : m_set.Find(path);
    if (clip < 0 && opened && !m_pending && m_window->isVisible() && !path.empty()) {
        // A single clip opened from outside the set: the window as it was.
        SetPanelVisible(false);
    }
    // While an open is pending the selection made in OpenAt is kept.
    if (clip != m_playing && !m_pending) {
        m_playing = int(clip);
        m_window->SelectClip(m_playing);
    }
    const TransportState now = core.Transport();
    if (clip >= 0) {
        const SET_CLIP c = m_set.Clip(size_t(clip));
        // Start plus the slider share of the duration: start 10 000, duration 60 000 and 50 % give
        // 40 000 ms.
        m_window->Timeline()->SetPosition(c.startMs + c.durationMs * core.SliderPercent() / 100);
        // An end is the step from Playing to Paused at 100 %; m_lastTransport is updated each
        // call, so one end triggers once.
        if (m_lastTransport == TransportState::Playing && now == TransportState::Paused && core.SliderPercent() == 100)
            ClipEnded(int(clip));
    } else {
        m_window->Timeline()->SetPosition(-1);
    }
    m_lastTransport = now;
}

void CSetController::ClipEnded(int clip)
{
    if (!PlayOn())
        return;
    int64_t gap = 0;
    const long next = m_set.NextOfCamera(size_t(clip), &gap);
    if (next < 0)
        return;
    // A gap of 1 500 ms with the default 2 000 plays on at once; a longer one leaves the next clip
    // selected but unopened, with the gap shown until the next open or set clears it.
    if (gap <= m_joinMs) {
        OpenClip(int(next), -1, true);
        return;
    }
    m_gapText = Text("GAP", "Gap of %1 before the next clip of this camera").arg(Duration(gap));
    m_window->Progress()->setText(m_gapText);
    m_window->SelectClip(int(next));
}
