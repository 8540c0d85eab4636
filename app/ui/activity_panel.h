// CActivityPanel: the activity scan in the window. After a clip opens its
// scan runs on a worker thread (cancelled when the clip closes or another
// one opens; the worker touches only its own job, which the window takes
// once the job says it is done) and shows as a heat strip along the slider. N / Shift+N seek
// exactly to the next / previous segment's first frame; "Skip quiet parts"
// plays quiet parts at 8x and active ones at 1x; Shift+drag on the paused
// picture draws a region of interest (Escape clears it) and scans again
// for it; the threshold is a slider in a small panel.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/activity/activity_cache.h"
#include "app/activity/activity_segments.h"
#include "app/ui/activity_region.h"
#include "app/ui/activity_strip.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class CPlayerDialog;

class CActivityPanel : public QObject {
public:
    explicit CActivityPanel(CPlayerDialog& dialog);
    ~CActivityPanel() override;

    // The clip in the window changed ("" when none is open).
    void ClipShown(const std::string& path);
    // N (direction 1) and Shift+N (-1); false when there is no segment to go to.
    bool JumpSegment(int direction);
    // Escape: clears the region and scans again; false when none was set.
    bool ClearRegion();
    // The region as fractions of the picture (empty: the whole picture).
    void SetRegion(const QRectF& region);
    QRectF Region() const { return m_region; }

    void SetSkipQuiet(bool on);
    bool SkipQuiet() const { return m_skipQuiet; }
    // Hundredths of a percent of the region's cells (1..kMaxThreshold).
    void SetThreshold(int threshold);
    int Threshold() const { return m_threshold; }
    void ShowThresholdPanel();
    QDialog* ThresholdPanel() const { return m_thresholdPanel; }

    // A scan is on its way; the last finished one and its segments.
    bool Scanning() const { return m_scanning; }
    const ACTIVITY_SCAN& Scan() const { return m_scan; }
    const ACTIVITY_PARAMS& ScanParams() const { return m_scanParams; }
    const std::vector<ACTIVITY_SEGMENT>& Segments() const { return m_segments; }
    CActivityStrip* Strip() const { return m_strip; }
    CActivityRegion* RegionFrame() const { return m_regionFrame; }
    QMenu* Menu() const { return m_menu; }

    void ApplyLanguage();

    static constexpr int kMaxThreshold = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartScan();
    void StopScan();
    // The worker's result, taken on the window's thread once it is done.
    void TakeScan();
    void FindSegmentsNow();
    void SkipTick();
    bool RegionMouse(QEvent* event);
    int64_t CurrentFrame() const;

    CPlayerDialog& m_dialog;
    // Children of the slider and the pane, which may go first.
    QPointer<CActivityStrip> m_strip;
    QPointer<CActivityRegion> m_regionFrame;
    QWidget* m_pane;  // compared only: the window may be going
    QMenu* m_menu = nullptr;
    QAction* m_skipAction = nullptr;
    QAction* m_thresholdAction = nullptr;
    QDialog* m_thresholdPanel = nullptr;
    QSlider* m_thresholdSlider = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QTimer* m_skipTimer = nullptr;

    std::string m_path;
    QRectF m_region;
    bool m_dragging = false;
    QPointF m_dragStart;
    bool m_skipQuiet = false;
    int m_threshold = 25;

    std::thread m_worker;
    // One scan on the worker: it touches only this, and sets done last.
    struct SCAN_JOB {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        bool ok = false;
        ACTIVITY_SCAN scan;
        ACTIVITY_PARAMS params;
    };
    std::shared_ptr<SCAN_JOB> m_job;
    QTimer* m_jobTimer = nullptr;  // looks for the worker's result
    bool m_scanning = false;
    ACTIVITY_SCAN m_scan;
    ACTIVITY_PARAMS m_scanParams;
    std::vector<ACTIVITY_SEGMENT> m_segments;
};
