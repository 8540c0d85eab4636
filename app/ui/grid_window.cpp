// CGridWindow.
#include "app/ui/grid_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/grid/grid_load.h"
#include "app/info/clip_info_panel.h"
#include "app/playback/frame_clock.h"
#include "app/set/clip_set_model.h"
#include "app/ui/grid_pane.h"

namespace {

// Four view cells are built whatever the layout, and layouts show either the first two or all
// four, so any view index below this bound can be used to index m_views.
constexpr int kMaxViews = 4;
// Slider resolution: positions 0 to 10000 map linearly onto m_startMs to m_endMs. For example, a
// 60000 ms span gives 6 ms per step.
constexpr int kSliderSteps = 10000;

// BT.601 studio-range planar 4:2:0 to 0xffRRGGBB words.
QImage PlanarToImage(const GRID_PICTURE& p)
{
    // Rejects empty sizes and buffers shorter than a 4:2:0 frame: a w*h luma plane plus two
    // quarter-size chroma planes, so w*h*3/2 bytes. For example, 640x480 needs 460800 bytes. The
    // empty QImage returned here is what ShowOnGui treats as keeping the pane's previous picture.
    const int w = int(p.width), h = int(p.height);
    if (w <= 0 || h <= 0 || p.planar.size() < size_t(w) * h * 3 / 2)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    const uint8_t* yp = p.planar.data();
    // U follows the luma plane, and V follows U, whose size uses rounded-up halves. For example, a
    // 5x3 frame has a 3x2 U plane, so V starts 6 bytes after U.
    const uint8_t* up = yp + size_t(w) * h;
    const uint8_t* vp = up + size_t((w + 1) / 2) * ((h + 1) / 2);
    const auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* yr = yp + size_t(y) * w;
        // Each chroma row serves two luma rows (y / 2), and each chroma sample serves two columns
        // (x / 2).
        const uint8_t* ur = up + size_t(y / 2) * ((w + 1) / 2);
        const uint8_t* vr = vp + size_t(y / 2) * ((w + 1) / 2);
        for (int x = 0; x < w; ++x) {
            // Fixed point with 8 fractional bits: luma loses its offset of 16 and is scaled by
            // 298/256, and chroma is centred on 128. The +128 before >> 8 rounds to nearest. For
            // example, Y=235 with U=V=128 gives c=65262 and r=(65262+128)>>8=255; Y=16 gives 0.
            const int c = 298 * (yr[x] - 16), d = ur[x / 2] - 128, e = vr[x / 2] - 128;
            const int r = clamp((c + 409 * e + 128) >> 8);
            const int g = clamp((c - 100 * d - 208 * e + 128) >> 8);
            const int b = clamp((c + 516 * d + 128) >> 8);
            // Format_RGB32 expects the top byte set to 0xff, so the alpha byte is forced on.
            out[x] = 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
    return image;
}

// Only positive values get a "+": 40 gives "+40", -3 gives "-3" from QString::number's own sign,
// and 0 stays "0".
QString SignedNumber(int64_t v) { return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v); }

}  // namespace

// Builds all four cells, the transport row and the player, then starts the camera load on
// m_loader. Nothing that reads the model does work until TakeCameras sets m_loaded.
CGridWindow::CGridWindow(const CClipSet& set, int views, TextFn text, QWidget* parent, CAudioSink* audio)
    : QWidget(parent, Qt::Window), m_set(set), m_text(std::move(text))
{
    setObjectName(QStringLiteral("gridWindow"));
    // Closing therefore only hides the window (closeEvent pauses it). Deleting it is left to its
    // owner, and that deletion is what joins the loader thread.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 720);
    auto* top = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_grid->setSpacing(4);
    top->addLayout(m_grid, 1);
    // Each cell stacks its chooser above its pane; Arrange, not this loop, places the cells into
    // m_grid.
    for (int v = 0; v < kMaxViews; ++v) {
        VIEW_UI ui;
        ui.cell = new QWidget(this);
        auto* cell = new QVBoxLayout(ui.cell);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(2);
        ui.chooser = new QComboBox(ui.cell);
        ui.chooser->setObjectName(QStringLiteral("gridCamera%1").arg(v));
        ui.pane = new CGridPane(v, ui.cell);
        cell->addWidget(ui.chooser);
        cell->addWidget(ui.pane, 1);
        // QComboBox::activated fires only on a user choice, so refilling the choosers with
        // setCurrentIndex does not send cameras again. The model and the player both get the
        // camera so their view tables agree.
        connect(ui.chooser, &QComboBox::activated, this, [this, v](int camera) {
            m_model.SetCamera(v, camera);
            m_player->SetCamera(v, camera);
            ShowCaption(v);
        });
        connect(ui.pane, &CGridPane::Activated, this, &CGridWindow::SetActive);
        connect(ui.pane, &CGridPane::AloneRequested, this, &CGridWindow::ToggleAlone);
        connect(ui.pane, &CGridPane::ContextRequested, this, &CGridWindow::ShowMenu);
        m_views.push_back(ui);
    }

    auto* row = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("gridBack"));
    m_back->setText(QStringLiteral("|\u25C0"));
    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("gridPlay"));
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("gridForward"));
    m_forward->setText(QStringLiteral("\u25B6|"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("gridSlider"));
    m_slider->setRange(0, kSliderSteps);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("gridTime"));
    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("gridLayout"));
    // Two placeholder items whose texts come from Relabel. Index 0 is the 1 x 2 layout and index 1
    // the 2 x 2, as the activated handler below maps them.
    m_layout->addItems({QString(), QString()});
    for (QWidget* w : std::initializer_list<QWidget*>{m_back, m_play, m_forward})
        row->addWidget(w);
    row->addWidget(m_slider, 1);
    row->addWidget(m_time);
    row->addWidget(m_layout);
    top->addLayout(row);
    connect(m_play, &QToolButton::clicked, this, &CGridWindow::PlayPause);
    connect(m_back, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_layout, &QComboBox::activated, this, [this](int i) { SetViewCount(i == 0 ? 2 : 4); });
    // Pressing the handle pauses playback, so dragging seeks through still frames; m_sliderHeld
    // marks that the drag is in progress.
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_sliderHeld = true;
        m_player->Pause();
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_sliderHeld = false; });
    // Only moves made while the handle is held seek; groove clicks and keyboard steps on the
    // slider are ignored. For example, with span 1000..61000, value 5000 seeks to 1000 +
    // 60000*5000/10000 = 31000.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_sliderHeld && !m_slider->isSliderDown())
            return;
        m_player->Seek(m_startMs + (m_endMs - m_startMs) * value / kSliderSteps);
    });

    // The player gets *this as its sink. It exists before any user event can reach the lambdas
    // above that call it.
    m_player = std::make_unique<CGridPlayer>(*this, audio);
    // Any count below 4 gives the 1 x 2 layout; 4 or more gives the 2 x 2.
    m_viewCount = views >= 4 ? 4 : 2;
    Arrange();
    Relabel();
    // The clips are copied on this thread, so the loader thread reads only its own copy rather
    // than m_set.
    const std::vector<SET_CLIP> clips = set.Clips();
    m_loader = std::thread([this, clips] {
        std::vector<GRID_CAMERA> cameras = LoadGridCameras(clips);
        // The destructor raises m_closing before joining, so a load that finishes during teardown
        // posts nothing.
        if (m_closing)
            return;
        // The cameras are handed over through a queued call, so TakeCameras and every model change
        // run on the window's thread.
        QMetaObject::invokeMethod(this, [this, cameras = std::move(cameras)]() mutable { TakeCameras(std::move(cameras)); },
                                  Qt::QueuedConnection);
    });
}

CGridWindow::~CGridWindow()
{
    // The order matters: raise the flag, wait for the loader (its lambda captures this), and only
    // then shut the player down.
    m_closing = true;
    if (m_loader.joinable())
        m_loader.join();
    m_player->Shutdown();
}

void CGridWindow::closeEvent(QCloseEvent* event)
{
    // The window outlives a close, so pausing here keeps the position for the next time it is
    // shown.
    m_player->Pause();
    QWidget::closeEvent(event);
}

CGridPane* CGridWindow::Pane(int view) const { return m_views[size_t(view)].pane; }
QComboBox* CGridWindow::Chooser(int view) const { return m_views[size_t(view)].chooser; }

// Runs on the GUI thread when the load ends. The view count goes to the model after its cameras,
// and the span is read before the player loads at its start. m_loaded is set before FillChoosers
// and SetCameraOffsets, which do nothing useful while it is false, so offsets given before the
// load are applied now from m_caseOffsets.
void CGridWindow::TakeCameras(std::vector<GRID_CAMERA> cameras)
{
    m_model.SetCameras(std::move(cameras));
    m_model.SetViewCount(m_viewCount);
    // Span fills m_startMs and m_endMs, which the slider, Home and End use.
    m_model.Span(&m_startMs, &m_endMs);
    m_loaded = true;
    FillChoosers();
    m_player->Load(m_model, m_startMs);
    SetCameraOffsets(m_caseOffsets);
    for (int v = 0; v < m_viewCount; ++v)
        ShowCaption(v);
}

// Before the load, this hands back whatever SetCameraOffsets was given. After it, it collects the
// nonzero offsets of shown views by camera name. When two views show one camera, the lower view
// wins: views 0 and 2 both on "A" give one entry, from view 0.
std::vector<CASE_CAMERA_OFFSET> CGridWindow::CameraOffsets() const
{
    if (!m_loaded)
        return m_caseOffsets;
    std::vector<CASE_CAMERA_OFFSET> offsets;
    for (int v = 0; m_loaded && v < m_model.ViewCount(); ++v) {
        const GRID_VIEW& view = m_model.View(v);
        // Views without a camera (-1) and views with a zero offset add nothing.
        if (view.camera < 0 || view.offset.value == 0)
            continue;
        const std::string& name = m_model.Cameras()[size_t(view.camera)].name;
        if (std::none_of(offsets.begin(), offsets.end(), [&](const CASE_CAMERA_OFFSET& o) { return o.camera == name; }))
            offsets.push_back({name, view.offset.value, view.offset.frames});
    }
    return offsets;
}

// Keeps the list so a load that comes later can apply it. Each view with a camera gets the entry
// named for its camera, or a fresh GRID_OFFSET when none matches, so a camera absent from the list
// loses its offset. If a name appears twice, the last entry wins.
void CGridWindow::SetCameraOffsets(const std::vector<CASE_CAMERA_OFFSET>& offsets)
{
    m_caseOffsets = offsets;
    for (int v = 0; m_loaded && v < m_model.ViewCount(); ++v) {
        const int camera = m_model.View(v).camera;
        if (camera < 0)
            continue;
        GRID_OFFSET offset;
        for (const CASE_CAMERA_OFFSET& o : offsets)
            if (o.camera == m_model.Cameras()[size_t(camera)].name)
                offset = {o.value, o.frames};
        m_model.SetOffset(v, offset);
        m_player->SetOffset(v, offset);
        ShowCaption(v);
    }
}

// Fills all four choosers, hidden ones included, so switching to 2 x 2 shows full lists. A
// chooser's item index equals the camera's index in m_model.Cameras(), which the chooser handler
// relies on. Views beyond the model's count get -1, meaning no selection.
void CGridWindow::FillChoosers()
{
    for (int v = 0; v < kMaxViews; ++v) {
        QComboBox* c = m_views[size_t(v)].chooser;
        c->clear();
        for (const GRID_CAMERA& camera : m_model.Cameras())
            c->addItem(m_text("CLIPS", "CAMERA", "Camera") + QStringLiteral(" ") + QString::fromStdString(camera.name));
        c->setCurrentIndex(v < m_model.ViewCount() ? m_model.View(v).camera : -1);
    }
}

// Empties the grid, then adds back only the views to show. In alone mode that is the single view
// at (0,0); otherwise view v goes to row v/2, column v%2, so view 3 lands at (1,1) and two views
// fill row 0.
void CGridWindow::Arrange()
{
    for (VIEW_UI& ui : m_views) {
        m_grid->removeWidget(ui.cell);
        ui.cell->hide();
    }
    for (int v = 0; v < m_viewCount; ++v) {
        if (m_alone >= 0 && v != m_alone)
            continue;
        const int row = m_alone >= 0 ? 0 : v / 2, column = m_alone >= 0 ? 0 : v % 2;
        m_grid->addWidget(m_views[size_t(v)].cell, row, column);
        m_views[size_t(v)].cell->show();
    }
    for (int v = 0; v < kMaxViews; ++v)
        m_views[size_t(v)].pane->SetActive(v == m_active);
    // Keeps the layout combo in step when the count was changed from code rather than from the
    // combo.
    m_layout->setCurrentIndex(m_viewCount == 4 ? 1 : 0);
}

void CGridWindow::SetViewCount(int views)
{
    // Normalised the same way as in the constructor.
    views = views >= 4 ? 4 : 2;
    if (views == m_viewCount)
        return;
    m_viewCount = views;
    m_alone = -1;
    if (m_active >= views)
        SetActive(0);
    if (m_aligning >= views)
        m_aligning = -1;
    // Before the load, only the window's count changes; TakeCameras passes it to the model later.
    if (m_loaded) {
        m_model.SetViewCount(views);
        m_player->SetViewCount(views);
        FillChoosers();
    }
    Arrange();
}

// Views outside the shown range are ignored. The player is told the active view even when it is
// unchanged. The signal fires only for a real change while paused; after playback, ShowTime
// reports the pause instead.
void CGridWindow::SetActive(int view)
{
    if (view < 0 || view >= m_viewCount)
        return;
    const bool changed = view != m_active;
    m_active = view;
    m_player->SetActive(view);
    for (int v = 0; v < kMaxViews; ++v)
        m_views[size_t(v)].pane->SetActive(v == m_active);
    if (changed && !m_playing)
        emit ActiveFrameChanged();
}

void CGridWindow::ToggleAlone(int view)
{
    // From alone mode, any request returns to all views, whichever view asked; from all views, the
    // given view is shown alone.
    m_alone = m_alone >= 0 ? -1 : view;
    SetActive(view);
    Arrange();
}

// Any value outside the shown views, including -1, turns aligning off.
void CGridWindow::SetAligning(int view) { m_aligning = view >= 0 && view < m_viewCount ? view : -1; }

void CGridWindow::PlayPause()
{
    // m_playing is the state the player last reported through ShowTime, so the button toggles
    // relative to what is on screen.
    if (m_playing)
        m_player->Pause();
    else
        m_player->Play();
}

void CGridWindow::Step(int dir)
{
    // While a view is aligning, transport steps move only that view, changing its offset, while
    // the other views hold.
    if (m_aligning >= 0)
        m_player->StepAlone(m_aligning, dir);
    else
        m_player->Step(dir);
}

// Returns the defaults (-1, empty path) before the load, for a view without a camera, when there
// is no recording at the pick, or when the pick's clip index is outside the camera's clips.
CGridWindow::ACTIVE_FRAME CGridWindow::ActiveFrame() const
{
    ACTIVE_FRAME a;
    if (!m_loaded || m_active >= m_model.ViewCount())
        return a;
    const GRID_PICK& pick = m_views[size_t(m_active)].pick;
    const int camera = m_model.View(m_active).camera;
    if (!pick.recording || camera < 0)
        return a;
    const GRID_CAMERA& c = m_model.Cameras()[size_t(camera)];
    if (pick.pos.clip < 0 || pick.pos.clip >= int(c.clips.size()))
        return a;
    a.setIndex = c.clips[size_t(pick.pos.clip)].setIndex;
    a.frame = pick.pos.frame;
    a.path = c.clips[size_t(pick.pos.clip)].path;
    a.offset = m_model.View(m_active).offset;
    return a;
}

void CGridWindow::GridShown(const GRID_SHOWN& shown)
{
    // Converted here, on the clock thread; the window gets the image.
    const QImage image = shown.picture ? PlanarToImage(*shown.picture) : QImage();
    // Mode and haveMode are read on this thread and default to 0 and false when no picture came
    // with the frame.
    const uint32_t mode = shown.picture ? shown.picture->mode : 0;
    const bool haveMode = shown.picture && shown.picture->haveMode;
    // Queued, so ShowOnGui and every widget and model change run on the window's thread; copies of
    // shown and the image travel with the call.
    QMetaObject::invokeMethod(this, [this, shown, image, mode, haveMode] { ShowOnGui(shown, image, mode, haveMode); },
                              Qt::QueuedConnection);
}

void CGridWindow::GridTime(int64_t t, bool playing)
{
    QMetaObject::invokeMethod(this, [this, t, playing] { ShowTime(t, playing); }, Qt::QueuedConnection);
}

// Ignores views outside the four cells. A frame counts as moved when its position or its recording
// state differs from the last pick.
void CGridWindow::ShowOnGui(const GRID_SHOWN& shown, const QImage& image, uint32_t mode, bool haveMode)
{
    if (shown.view < 0 || shown.view >= kMaxViews)
        return;
    VIEW_UI& ui = m_views[size_t(shown.view)];
    const bool moved = !(ui.pick.pos == shown.pick.pos) || ui.pick.recording != shown.pick.recording;
    ui.pick = shown.pick;
    // The player's offset is copied into the window's model, so captions and CameraOffsets reflect
    // offsets changed by aligning steps.
    if (shown.view < m_model.ViewCount())
        m_model.SetOffset(shown.view, shown.offset);
    // A frame without a mode keeps the mode last seen on this view.
    if (haveMode)
        ui.mode = mode, ui.haveMode = true;
    // A null image, which comes from a missing or malformed picture, leaves the pane's last
    // picture in place.
    if (!image.isNull())
        ui.pane->SetPicture(image);
    if (shown.pick.recording) {
        ui.pane->SetMessage(QString());
    } else {
        QString text = m_text("GRID", "NORECORDING", "No recording");
        // The next recording's local time is added only when the pick reports one (nextMs >= 0).
        if (shown.pick.nextMs >= 0)
            text += QStringLiteral("\n") + m_text("GRID", "NEXT", "Next recording: %1")
                                               .arg(QString::fromStdString(TimeOfDayText(shown.pick.nextMs)));
        ui.pane->SetMessage(text);
    }
    ShowCaption(shown.view);
    // Only a paused, active view whose frame actually moved tells the player's window to follow.
    if (moved && shown.view == m_active && !m_playing)
        emit ActiveFrameChanged();
}

void CGridWindow::ShowTime(int64_t t, bool playing)
{
    // True only on the playing-to-paused transition; that is the moment the player's window must
    // catch up with the active view.
    const bool paused = m_playing && !playing;
    m_t = t;
    m_playing = playing;
    m_play->setText(playing ? QStringLiteral("\u275A\u275A") : QStringLiteral("\u25B6"));
    m_play->setToolTip(m_text("TOOLTIP", playing ? "PAUSE" : "PLAY", playing ? "Pause" : "Play"));
    m_time->setText(QString::fromStdString(TimeOfDayText(t)));
    // Skipped while the user holds the handle and for an empty span, which would divide by zero.
    // The signal blocker keeps valueChanged from seeking back. For example, start 1000, end 61000
    // and t 31000 give 30000*10000/60000 = 5000.
    if (!m_slider->isSliderDown() && m_endMs > m_startMs) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int((t - m_startMs) * kSliderSteps / (m_endMs - m_startMs)));
    }
    if (paused)
        emit ActiveFrameChanged();
}

// Empty before the load, for views beyond the model's count, and for views without a camera. Parts
// come in this order: camera, frame time, mode, integrity, offset. Integrity is read live from
// m_set, so a caption shows the latest check only once ShowCaption runs again.
QString CGridWindow::Caption(int view) const
{
    if (!m_loaded || view >= m_model.ViewCount() || m_model.View(view).camera < 0)
        return QString();
    const VIEW_UI& ui = m_views[size_t(view)];
    const GRID_CAMERA& camera = m_model.Cameras()[size_t(m_model.View(view).camera)];
    QStringList parts;
    parts << m_text("CLIPS", "CAMERA", "Camera") + QStringLiteral(" ") + QString::fromStdString(camera.name);
    if (ui.pick.recording) {
        parts << QString::fromStdString(TimeOfDayText(ui.pick.frameMs));
        if (ui.haveMode)
            parts << m_text("MODE", RecordingModeKey(ui.mode), RecordingModeKey(ui.mode));
        const long index = camera.clips[size_t(ui.pick.pos.clip)].setIndex;
        // A clip whose set index falls outside the set shows no integrity part.
        if (index >= 0 && size_t(index) < m_set.Size()) {
            const SET_CLIP clip = m_set.Clip(size_t(index));
            switch (clip.check.state) {
            case ClipIntegrity::NotChecked: parts << m_text("CLIPS", "NOTCHECKED", "not checked"); break;
            case ClipIntegrity::Checking:
                parts << m_text("CLIPS", "CHECKING", "checking %1%").arg(clip.progress);
                break;
            case ClipIntegrity::Intact: parts << m_text("CLIPS", "INTACT", "intact"); break;
            case ClipIntegrity::FramesFailed:
                parts << m_text("CLIPS", "FAILED", "Frames failed: %1").arg(clip.check.failedFrames.size());
                break;
            case ClipIntegrity::Damaged: parts << m_text("CLIPS", "DAMAGED", "damaged"); break;
            }
        }
    }
    const GRID_OFFSET& offset = m_model.View(view).offset;
    // The unit follows the offset's frames flag. For example, a value of 3 in frames reads "Offset
    // (frames): +3" with the default texts.
    if (offset.value != 0)
        parts << (offset.frames ? m_text("GRID", "OFFSETFRAMES", "Offset (frames): %1")
                                : m_text("GRID", "OFFSETMS", "Offset (ms): %1"))
                     .arg(SignedNumber(offset.value));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void CGridWindow::ShowCaption(int view) { m_views[size_t(view)].pane->SetCaption(Caption(view)); }

// exec blocks until the menu closes and returns null when it is dismissed, which matches no
// action.
void CGridWindow::ShowMenu(int view, QPoint at)
{
    QMenu menu(this);
    QAction* align = menu.addAction(m_text("GRID", "ALIGN", "Align here"));
    align->setCheckable(true);
    align->setChecked(m_aligning == view);
    QAction* inFrames = menu.addAction(m_text("GRID", "INFRAMES", "Offset in frames"));
    inFrames->setCheckable(true);
    // The frames box is ticked only when a loaded, shown view measures its offset in frames.
    inFrames->setChecked(m_loaded && view < m_model.ViewCount() && m_model.View(view).offset.frames);
    QAction* clear = menu.addAction(m_text("GRID", "CLEAROFFSET", "Clear offset"));
    QAction* whole = menu.addAction(m_text("VIEW", "ZOOMFIT", "Whole frame"));
    QAction* chosen = menu.exec(at);
    if (chosen == align) {
        SetAligning(m_aligning == view ? -1 : view);
    } else if (chosen == clear || chosen == inFrames) {
        // Both actions drop the old value for a fresh GRID_OFFSET. "Clear" keeps the view's unit,
        // while the frames item takes its new checked state as the unit, so changing the unit also
        // discards the offset.
        GRID_OFFSET offset;
        offset.frames = chosen == inFrames ? inFrames->isChecked() : m_model.View(view).offset.frames;
        m_model.SetOffset(view, offset);
        m_player->SetOffset(view, offset);
        ShowCaption(view);
    } else if (chosen == whole) {
        // Resets the pane to zoom 1 with a null centre point.
        m_views[size_t(view)].pane->SetZoom(1.0, QPointF());
    }
}

void CGridWindow::keyPressEvent(QKeyEvent* event)
{
    // With Alt held, steps move the active view alone, whatever the aligning view is.
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Space: PlayPause(); return;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        alt ? m_player->StepAlone(m_active, +1) : Step(+1);
        return;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        alt ? m_player->StepAlone(m_active, -1) : Step(-1);
        return;
    case Qt::Key_Home: m_player->Seek(m_startMs); return;
    // The end is exclusive, so End seeks to its last millisecond. max keeps the target at or after
    // the start when the span is empty.
    case Qt::Key_End: m_player->Seek(std::max(m_startMs, m_endMs - 1)); return;
    // Escape first leaves alone mode, then aligning. Only when neither is on does it reach the
    // base class.
    case Qt::Key_Escape:
        if (m_alone >= 0) {
            ToggleAlone(m_alone);
            return;
        }
        if (m_aligning >= 0) {
            SetAligning(-1);
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// Reapplies every text after a language change. The play glyph is set only while paused, because
// during playback ShowTime sets it. Choosers are refilled after the load because each item holds
// the translated word, and their selection is restored from the model. Only shown views get
// captions.
void CGridWindow::Relabel()
{
    setWindowTitle(m_text("GRID", "MENU", "Cameras side by side"));
    m_layout->setItemText(0, m_text("GRID", "LAYOUT12", "1 x 2"));
    m_layout->setItemText(1, m_text("GRID", "LAYOUT22", "2 x 2"));
    m_play->setToolTip(m_text("TOOLTIP", m_playing ? "PAUSE" : "PLAY", m_playing ? "Pause" : "Play"));
    if (!m_playing)
        m_play->setText(QStringLiteral("\u25B6"));
    if (m_loaded)
        FillChoosers();
    for (int v = 0; v < kMaxViews; ++v)
        if (v < m_viewCount)
            ShowCaption(v);
}
