// CGridController: View > "Cameras side by side" (1 x 2, 2 x 2) in the
// player's window, enabled while an evidence set is open. It opens the
// grid window on the set and, while the grid is paused, shows the active
// view's clip at its exact frame in the player's window.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/case/case_file.h"
#include "app/set/set_clip.h"

class QAction;
class QMenu;
class QTimer;
class CGridWindow;
class CPlayerDialog;
class CSetController;

class CCaseController;

class CGridController : public QObject {
    Q_OBJECT
public:
    CGridController(CPlayerDialog& dialog, CSetController& sets);
    ~CGridController() override;

    // Opens (or rearranges) the grid with 2 or 4 views.
    void OpenGrid(int views);
    CGridWindow* Window() const;
    QMenu* Menu() const { return m_menu; }
    // The cameras' offsets: none while there is no grid window; those
    // applied wait for a window that is not there yet.
    std::optional<std::vector<CASE_CAMERA_OFFSET>> CurrentOffsets() const;
    void ApplyOffsets(const std::vector<CASE_CAMERA_OFFSET>& offsets);
    // Called when the offsets the paused grid shows differ from the last seen.
    void SetOffsetsChanged(std::function<void()> changed) { m_offsetsChanged = std::move(changed); }

private:
    void Relabel();
    void FollowActive();

    CPlayerDialog& m_dialog;
    CSetController& m_sets;
    QMenu* m_menu = nullptr;
    QAction* m_two = nullptr;
    QAction* m_four = nullptr;
    QTimer* m_follow = nullptr;
    QTimer* m_poll = nullptr;
    QPointer<CGridWindow> m_window;
    std::vector<SET_CLIP> m_windowClips;  // the set the window was made for
    std::string m_language;
    std::vector<CASE_CAMERA_OFFSET> m_offsets;  // the last seen or applied
    std::function<void()> m_offsetsChanged;
};

// The case saves the grid's offsets and hands an opened case's to it; both
// must outlive the link.
void LinkCameraOffsets(CCaseController& cases, CGridController& grid);
