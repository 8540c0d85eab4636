// CActivityPanel: the scan's worker, the strip, the segment keys, the
// quiet-part speed, the region and the threshold panel.
#include "app/ui/activity_panel.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "app/activity/activity_walk.h"
#include "app/playback/thread_messages.h"
#include "app/ui/activity_region.h"
#include "app/ui/activity_strip.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "app/ui/view_control.h"

namespace {

// Skip quiet parts: how often the speed is chosen, and how far ahead (in
// seconds of the clip) a segment already counts, so that 8x does not run
// past its start between two looks.
constexpr int kSkipTickMs = 100;
// How often the window looks whether the scan is done.
constexpr int kJobPollMs = 50;
constexpr int kSkipLeadSeconds = 1;

// A region drawn smaller than this (fraction of the picture) is a click.
constexpr double kMinRegion = 0.01;

}  // namespace

CActivityPanel::CActivityPanel(CPlayerDialog& dialog) : QObject(&dialog), m_dialog(dialog), m_pane(dialog.m_pane)
{
    m_strip = new CActivityStrip(dialog.m_slider);
    m_regionFrame = new CActivityRegion(dialog.m_pane, dialog.m_core->Pane());
    m_regionFrame->SetPlacement([&dialog](QRectF* placed) {
        VIEW_GEOMETRY g;
        if (!dialog.m_view || !dialog.m_view->Geometry(&g))
            return false;
        *placed = QRectF(g.x, g.y, g.w, g.h);
        return true;
    });
    if (dialog.m_view)
        connect(dialog.m_view, &CViewControl::Changed, m_regionFrame, [frame = m_regionFrame] { frame->update(); });
    dialog.m_pane->installEventFilter(this);

    // A menu of its own before Lang.
    if (auto* bar = qobject_cast<QMenuBar*>(dialog.layout()->menuBar())) {
        m_menu = new QMenu(bar);
        m_menu->setObjectName("activityMenu");
        bar->insertMenu(dialog.m_langMenu->menuAction(), m_menu);
        m_skipAction = m_menu->addAction(QString());
        m_skipAction->setObjectName("activitySkipQuiet");
        m_skipAction->setCheckable(true);
        connect(m_skipAction, &QAction::toggled, this, [this](bool on) { SetSkipQuiet(on); });
        m_thresholdAction = m_menu->addAction(QString());
        m_thresholdAction->setObjectName("activityThresholdMenu");
        connect(m_thresholdAction, &QAction::triggered, this, [this] { ShowThresholdPanel(); });
    }

    m_jobTimer = new QTimer(this);
    m_jobTimer->setInterval(kJobPollMs);
    connect(m_jobTimer, &QTimer::timeout, this, [this] { TakeScan(); });
    m_skipTimer = new QTimer(this);
    m_skipTimer->setInterval(kSkipTickMs);
    connect(m_skipTimer, &QTimer::timeout, this, [this] { SkipTick(); });
    ApplyLanguage();
}

CActivityPanel::~CActivityPanel()
{
    StopScan();
    delete m_strip;
    delete m_regionFrame;
}

void CActivityPanel::ApplyLanguage()
{
    if (m_menu)
        m_menu->setTitle(m_dialog.Text("MENU", "ACTIVITY", "Activity"));
    if (m_skipAction)
        m_skipAction->setText(m_dialog.Text("MENU", "SKIPQUIET", "Skip quiet parts"));
    if (m_thresholdAction)
        m_thresholdAction->setText(m_dialog.Text("MENU", "ACTTHRESHOLD", "Activity threshold..."));
    if (m_thresholdPanel)
        m_thresholdPanel->setWindowTitle(m_dialog.MenuCaption("ACTTHRESHOLD", "Activity threshold..."));
    if (m_thresholdLabel)
        m_thresholdLabel->setText(m_dialog.Text("MESSAGE", "ACTLEVEL", "Threshold: %1 %")
                                      .arg(QString::number(m_threshold / 100.0, 'f', 2)));
}

// ---- the scan ------------------------------------------------------------

void CActivityPanel::ClipShown(const std::string& path)
{
    if (path == m_path)
        return;
    StopScan();
    m_path = path;
    m_scan = ACTIVITY_SCAN{};
    m_segments.clear();
    m_strip->Clear();
    m_region = QRectF();
    m_regionFrame->SetRegion(m_region);
    if (!m_path.empty())
        StartScan();
}

void CActivityPanel::StopScan()
{
    if (m_job)
        m_job->cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_job.reset();
    m_jobTimer->stop();
    m_scanning = false;
}

void CActivityPanel::StartScan()
{
    StopScan();
    if (m_path.empty())
        return;
    m_job = std::make_shared<SCAN_JOB>();
    // The region needs the picture's size, which the first scan tells.
    m_job->params.roi = CActivityRegion::ToPixels(m_region, m_scan.width, m_scan.height);
    m_scanning = true;
    m_worker = std::thread([job = m_job, path = m_path] {
        std::string error;
        job->ok = ScanActivityInOrder(path, job->params, &job->cancel, &job->scan, &error);
        job->done = true;
    });
    m_jobTimer->start();
}

void CActivityPanel::TakeScan()
{
    if (!m_job || !m_job->done.load())
        return;
    m_worker.join();
    const std::shared_ptr<SCAN_JOB> job = std::move(m_job);
    m_jobTimer->stop();
    m_scanning = false;
    // A clip cut short still shows what could be read.
    if (!job->ok && job->scan.scores.empty())
        return;
    m_scan = std::move(job->scan);
    m_scanParams = job->params;
    if (!m_region.isEmpty() && m_scanParams.roi.Empty() && m_scan.width > 0) {
        StartScan();  // the region was drawn before the size was known
        return;
    }
    FindSegmentsNow();
    m_strip->SetHeat(m_scan.scores, m_segments);
}

void CActivityPanel::FindSegmentsNow()
{
    const int fps = m_scan.fps > 0 ? m_scan.fps : 25;
    SEGMENT_PARAMS sp;
    sp.threshold = uint16_t(m_threshold);
    sp.minFrames = std::max(1, fps / 2);
    sp.gapFrames = fps / 2;
    m_segments = FindSegments(m_scan.scores, sp);
}

// ---- the keys and the speed ----------------------------------------------

int64_t CActivityPanel::CurrentFrame() const
{
    if (m_dialog.TitleFrame() >= 0)
        return m_dialog.TitleFrame();
    return m_dialog.m_core->Thread().ShownVideoFrame(false);
}

bool CActivityPanel::JumpSegment(int direction)
{
    if (!m_dialog.m_core->m_bClipOpened.load() || m_segments.empty())
        return false;
    const int64_t now = CurrentFrame();
    int64_t target = -1;
    if (direction > 0) {
        for (const ACTIVITY_SEGMENT& s : m_segments) {
            if (s.first > now) {
                target = s.first;
                break;
            }
        }
    } else if (now >= 0) {
        for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
            if (it->first < now) {
                target = it->first;
                break;
            }
        }
    }
    if (target < 0 || target > INT32_MAX)
        return false;
    CPlayerDialog& d = m_dialog;
    d.RunCommand([&d, target] { d.m_core->ExactSeek(int(target)); });
    return true;
}

void CActivityPanel::SetSkipQuiet(bool on)
{
    if (on == m_skipQuiet)
        return;
    m_skipQuiet = on;
    if (m_skipAction && m_skipAction->isChecked() != on)
        m_skipAction->setChecked(on);
    if (on) {
        m_skipTimer->start();
        SkipTick();
    } else {
        m_skipTimer->stop();
        if (m_dialog.SpeedQuarters() != SPEED_NORMAL)
            m_dialog.SetSpeedCommand(SPEED_NORMAL);
    }
}

void CActivityPanel::SkipTick()
{
    if (!m_skipQuiet || m_scan.scores.empty() || !m_dialog.m_core->m_bClipOpened.load() ||
        m_dialog.m_core->Transport() != TransportState::Playing)
        return;
    const int64_t now = m_dialog.m_core->Thread().ShownVideoFrame(false);
    if (now < 0)
        return;
    const int64_t lead = int64_t(kSkipLeadSeconds) * (m_scan.fps > 0 ? m_scan.fps : 25);
    bool active = false;
    for (const ACTIVITY_SEGMENT& s : m_segments)
        active = active || (now >= s.first - lead && now <= s.last);
    const int want = active ? SPEED_NORMAL : SPEED_EIGHT;
    if (m_dialog.SpeedQuarters() != want)
        m_dialog.SetSpeedCommand(want);
}

// ---- the threshold -------------------------------------------------------

void CActivityPanel::SetThreshold(int threshold)
{
    threshold = std::clamp(threshold, 1, kMaxThreshold);
    if (m_thresholdSlider && m_thresholdSlider->value() != threshold)
        m_thresholdSlider->setValue(threshold);
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    ApplyLanguage();
    if (m_scan.scores.empty())
        return;
    FindSegmentsNow();
    m_strip->SetSegments(m_segments);
}

void CActivityPanel::ShowThresholdPanel()
{
    if (!m_thresholdPanel) {
        m_thresholdPanel = new QDialog(&m_dialog, Qt::Tool);
        m_thresholdPanel->setObjectName("activityThreshold");
        auto* layout = new QHBoxLayout(m_thresholdPanel);
        m_thresholdSlider = new QSlider(Qt::Horizontal, m_thresholdPanel);
        m_thresholdSlider->setObjectName("activityThresholdSlider");
        m_thresholdSlider->setRange(1, kMaxThreshold);
        m_thresholdSlider->setValue(m_threshold);
        m_thresholdSlider->setMinimumWidth(200);
        m_thresholdLabel = new QLabel(m_thresholdPanel);
        m_thresholdLabel->setObjectName("activityThresholdLabel");
        m_thresholdLabel->setMinimumWidth(m_thresholdLabel->fontMetrics().horizontalAdvance("000000000000000000000"));
        layout->addWidget(m_thresholdSlider);
        layout->addWidget(m_thresholdLabel);
        connect(m_thresholdSlider, &QSlider::valueChanged, this, [this](int v) { SetThreshold(v); });
        ApplyLanguage();
    }
    m_thresholdPanel->show();
    m_thresholdPanel->raise();
}

// ---- the region ----------------------------------------------------------

void CActivityPanel::SetRegion(const QRectF& region)
{
    const QRectF r = region.normalized() & QRectF(0, 0, 1, 1);
    m_region = r.width() < kMinRegion || r.height() < kMinRegion ? QRectF() : r;
    m_regionFrame->SetRegion(m_region);
    m_segments.clear();
    m_strip->SetSegments({});
    StartScan();
}

bool CActivityPanel::ClearRegion()
{
    if (m_region.isEmpty())
        return false;
    SetRegion(QRectF());
    return true;
}

bool CActivityPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane && RegionMouse(event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool CActivityPanel::RegionMouse(QEvent* event)
{
    // Shift+drag draws the region on the paused picture; a plain drag is
    // the pane's own.
    const QEvent::Type type = event->type();
    if (!m_regionFrame)
        return false;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF at = m_regionFrame->ToPicture(mouse->position());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ShiftModifier) ||
            !m_dialog.StillCommandsAllowed() || m_path.empty())
            return false;
        m_dragging = true;
        m_dragStart = at;
        m_regionFrame->SetRegion(QRectF(at, at));
        return true;
    }
    if (!m_dragging)
        return false;
    if (type == QEvent::MouseMove) {
        m_regionFrame->SetRegion(QRectF(m_dragStart, at));
        return true;
    }
    m_dragging = false;
    const QRectF drawn = QRectF(m_dragStart, at).normalized();
    if (drawn.width() < kMinRegion || drawn.height() < kMinRegion) {
        m_regionFrame->SetRegion(m_region);  // a click: the region stays
        return true;
    }
    SetRegion(drawn);
    return true;
}
