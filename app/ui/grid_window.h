// CGridWindow: "cameras side by side". A window of its own beside the
// player with 2 (1 x 2) or 4 (2 x 2) views of the evidence set's cameras,
// each with a camera chooser, a caption (camera, local time of its frame,
// recording mode, integrity, offset) and its own zoom and pan, and one
// transport that drives them all by recording time through CGridPlayer.
// A click makes a view active: paused, the player's window shows the
// active view's clip at its frame, so the information panel, snapshots,
// printing, bookmarks and export work on it. A double click shows a view
// alone and back. "Align here" makes the frame steps move that view alone
// (its offset) while the others hold.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/case/case_file.h"
#include "app/grid/grid_player.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
class CAudioSink;
class CClipSet;
class CGridPane;

class CGridWindow : public QWidget, public CGridSink {
    Q_OBJECT
public:
    using TextFn = std::function<QString(const char* section, const char* key, const char* def)>;
    // Reads the cameras' frame times of set on a thread of its own, then
    // shows the first views paused at the set's start. audio: where the
    // active view's sound goes, null for none.
    CGridWindow(const CClipSet& set, int views, TextFn text, QWidget* parent = nullptr,
                CAudioSink* audio = nullptr);
    ~CGridWindow() override;

    void SetViewCount(int views);
    int ViewCount() const { return m_viewCount; }
    CGridPane* Pane(int view) const;
    QComboBox* Chooser(int view) const;
    CGridPlayer& Player() { return *m_player; }
    int Active() const { return m_active; }
    void SetActive(int view);
    // The view shown alone, -1 when all are shown.
    int Alone() const { return m_alone; }
    void ToggleAlone(int view);
    // The view whose frame steps move it alone, -1 none.
    int Aligning() const { return m_aligning; }
    void SetAligning(int view);
    bool Loaded() const { return m_loaded; }
    // The offsets of the cameras on view, by camera name, for the case;
    // Set gives them to every view of those cameras (before or after the
    // load).
    std::vector<CASE_CAMERA_OFFSET> CameraOffsets() const;
    void SetCameraOffsets(const std::vector<CASE_CAMERA_OFFSET>& offsets);
    void Relabel();

    void PlayPause();
    void Step(int dir);

    // The active view's set clip and frame, for the player's window; -1 none.
    struct ACTIVE_FRAME {
        long setIndex = -1;
        int64_t frame = -1;
        std::string path;    // the clip's
        GRID_OFFSET offset;  // the view's
    };
    ACTIVE_FRAME ActiveFrame() const;

signals:
    // Paused on a new frame of the active view (or another view made active).
    void ActiveFrameChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // CGridSink, on the clock thread.
    void GridShown(const GRID_SHOWN& shown) override;
    void GridTime(int64_t t, bool playing) override;

    void TakeCameras(std::vector<GRID_CAMERA> cameras);
    void ShowOnGui(const GRID_SHOWN& shown, const QImage& image, uint32_t mode, bool haveMode);
    void ShowTime(int64_t t, bool playing);
    void Arrange();
    void FillChoosers();
    void ShowCaption(int view);
    void ShowMenu(int view, QPoint at);
    QString Caption(int view) const;

    const CClipSet& m_set;
    TextFn m_text;
    CGridModel m_model;  // the window's copy: cameras, views and offsets
    std::unique_ptr<CGridPlayer> m_player;
    std::thread m_loader;
    std::atomic<bool> m_closing{false};
    bool m_loaded = false;
    int m_viewCount = 2;
    int m_active = 0;
    int m_alone = -1;
    int m_aligning = -1;
    bool m_playing = false;
    int64_t m_t = 0, m_startMs = 0, m_endMs = 0;

    struct VIEW_UI {
        QWidget* cell = nullptr;
        QComboBox* chooser = nullptr;
        CGridPane* pane = nullptr;
        GRID_PICK pick;
        uint32_t mode = 0;
        bool haveMode = false;
    };
    std::vector<VIEW_UI> m_views;  // four, the first m_viewCount shown
    QGridLayout* m_grid = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QComboBox* m_layout = nullptr;
    bool m_sliderHeld = false;
    std::vector<CASE_CAMERA_OFFSET> m_caseOffsets;  // given before the load
};
