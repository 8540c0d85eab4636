// CGridController.
#include "app/ui/grid_controller.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/ui/case_controller.h"
#include "app/ui/grid_window.h"
#include "app/ui/player_dialog.h"
#include "app/ui/set_controller.h"

namespace {

// The player's window follows the active view this long after it settles.
constexpr int kFollowMs = 250;

}  // namespace

CGridController::CGridController(CPlayerDialog& dialog, CSetController& sets)
    : QObject(&dialog), m_dialog(dialog), m_sets(sets)
{
    QMenu* view = nullptr;
    // The View menu is found by its objectName; without one the grid menu is still made but is
    // placed in no menu bar.
    if (QMenuBar* bar = dialog.findChild<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu() && a->menu()->objectName() == QStringLiteral("viewMenu"))
                view = a->menu();
    m_menu = new QMenu(&dialog);
    m_menu->setObjectName(QStringLiteral("gridMenu"));
    m_two = m_menu->addAction(QString());
    m_two->setObjectName(QStringLiteral("grid1x2"));
    m_four = m_menu->addAction(QString());
    m_four->setObjectName(QStringLiteral("grid2x2"));
    connect(m_two, &QAction::triggered, this, [this] { OpenGrid(2); });
    connect(m_four, &QAction::triggered, this, [this] { OpenGrid(4); });
    if (view) {
        view->addSeparator();
        view->addMenu(m_menu);
        // The enabled state and the labels are refreshed just before the View menu opens, so no
        // signal from the set controller is needed.
        connect(view, &QMenu::aboutToShow, this, [this] {
            const bool set = m_sets.Set().Size() > 0 && !m_sets.Loading();
            m_menu->setEnabled(set);
            Relabel();
        });
    }
    m_follow = new QTimer(this);
    m_follow->setSingleShot(true);
    m_follow->setInterval(kFollowMs);
    // The single-shot timer restarts on each ActiveFrameChanged, so FollowActive runs only once
    // changes have stopped for kFollowMs.
    connect(m_follow, &QTimer::timeout, this, &CGridController::FollowActive);
    m_poll = new QTimer(this);
    // Every 500 ms a language change relabels, and a grid made for an earlier set is deleted; the
    // QPointer then reads null.
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (m_dialog.LanguagePath() != m_language)
            Relabel();
        // Another set: the grid was made for the one before.
        if (m_window && !SameClips(m_windowClips, m_sets.Set().Clips()))
            delete m_window.data();
    });
    m_poll->start(500);
    Relabel();
}

// m_window is a QPointer, so a window already deleted reads null and delete does nothing.
CGridController::~CGridController() { delete m_window.data(); }

CGridWindow* CGridController::Window() const { return m_window.data(); }

void CGridController::Relabel()
{
    // Kept so the poll can tell when the dialog's language path changes.
    m_language = m_dialog.LanguagePath();
    const auto text = [this](const char* key, const char* def) {
        return QString::fromStdString(m_dialog.GetString("GRID", key, def));
    };
    m_menu->setTitle(text("MENU", "Cameras side by side"));
    m_two->setText(text("LAYOUT12", "1 x 2"));
    m_four->setText(text("LAYOUT22", "2 x 2"));
    if (m_window)
        m_window->Relabel();
}

void CGridController::OpenGrid(int views)
{
    if (m_sets.Set().Size() == 0)
        return;
    // A window made for another set is rebuilt, not reused.
    if (m_window && !SameClips(m_windowClips, m_sets.Set().Clips()))
        delete m_window.data();
    if (!m_window) {
        // This copy of the clips is what the poll and later calls compare against to spot another
        // set.
        m_windowClips = m_sets.Set().Clips();
        m_window = new CGridWindow(
            m_sets.Set(), views,
            [this](const char* section, const char* key, const char* def) {
                return QString::fromStdString(m_dialog.GetString(section, key, def));
            },
            &m_dialog, &m_dialog.AudioSink());
        connect(m_window, &CGridWindow::ActiveFrameChanged, m_follow, qOverload<>(&QTimer::start));
        // Offsets applied while no window existed are handed on now.
        m_window->SetCameraOffsets(m_offsets);
    }
    m_window->SetViewCount(views);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CGridController::FollowActive()
{
    // Following happens only while the grid is shown and paused.
    if (!m_window || !m_window->isVisible() || m_window->Player().Playing())
        return;
    const CGridWindow::ACTIVE_FRAME a = m_window->ActiveFrame();
    // A negative setIndex means the active view has no clip to show.
    if (a.setIndex < 0)
        return;
    m_dialog.SetGridOffset(a.path, a.offset);
    m_sets.OpenClipFrame(int(a.setIndex), a.frame);
    // The callback fires only when the offsets differ from the last seen, and m_offsets is updated
    // before it runs.
    if (std::vector<CASE_CAMERA_OFFSET> now = m_window->CameraOffsets(); now != m_offsets) {
        m_offsets = std::move(now);
        if (m_offsetsChanged)
            m_offsetsChanged();
    }
}

std::optional<std::vector<CASE_CAMERA_OFFSET>> CGridController::CurrentOffsets() const
{
    if (!m_window)
        return std::nullopt;
    return m_window->CameraOffsets();
}

void CGridController::ApplyOffsets(const std::vector<CASE_CAMERA_OFFSET>& offsets)
{
    // Kept even without a window, so OpenGrid applies them when it makes one.
    m_offsets = offsets;
    if (m_window)
        m_window->SetCameraOffsets(offsets);
}

void LinkCameraOffsets(CCaseController& cases, CGridController& grid)
{
    // The lambdas hold references to both objects, so neither may be destroyed while the other can
    // still call it.
    cases.SetCameraOffsetLink([&grid] { return grid.CurrentOffsets(); },
                              [&grid](const std::vector<CASE_CAMERA_OFFSET>& o) { grid.ApplyOffsets(o); });
    grid.SetOffsetsChanged([&cases] { cases.CameraOffsetsChanged(); });
}
