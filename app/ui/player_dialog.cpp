// CPlayerDialog: building the window and its commands.
#include "app/ui/player_dialog.h"

#include <climits>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/audio/audio_player_sink.h"
#include "app/info/panel_time.h"
#include "app/playback/thread_messages.h"
#include "app/render/dib_image.h"
#include "app/still/jpeg_export_dialog.h"
#include "app/still/print_page.h"
#include "app/ui/about_dialog.h"
#include "app/ui/activity_panel.h"
#include "app/ui/background_job.h"
#include "app/ui/dialog_units.h"
#include "app/ui/gui_call_queue.h"
#include "app/ui/language_table.h"
#include "app/ui/picture_button.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_settings.h"
#include "app/ui/program_paths.h"
#include "app/ui/qt_translations.h"
#include "app/ui/searching_dialog.h"
#include "app/ui/slider_marks.h"
#include "app/ui/status_line.h"
#include "app/ui/static_view.h"
#include "app/video/video_decoders.h"

namespace {

// The video pane's fixed size in logical pixels; the engine renders this size times the device
// pixel ratio.
constexpr int kPaneWidth = 765, kPaneHeight = 530;

QString Id(int id) { return QString::number(id); }

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// The transport buttons: id, caption, kind, row of the picture strip.
struct BUTTON_SPEC {
    int id;
    const char* caption;
    int kind;
    int row;
};
// row is the y of the button's 32x32 cells in PlayButton.bmp; Pause and Play are the Toggle kind,
// the others plain push buttons.
constexpr BUTTON_SPEC kButtons[] = {
    {IDC_FIRST, "First", CPictureButton::Push, 0},    {IDC_PAUSE, "Pause", CPictureButton::Toggle, 128},
    {IDC_PLAY, "Play", CPictureButton::Toggle, 96},   {IDC_STOP, "Stop", CPictureButton::Push, 160},
    {IDC_END, "End", CPictureButton::Push, 224},
};

// Static texts: id (0: scale label), caption, rectangle, frame and alignment.
struct LABEL_SPEC {
    int id;
    const char* caption;
    DLG_RECT r;
    bool value;  // a sunken value field
    Qt::Alignment align;
};
// Rectangles are in dialog units, turned into pixels by Place. Entries with id 0 (the scale
// labels) are not kept in m_labels and get no object name, so ApplyLanguage cannot relabel them.
constexpr LABEL_SPEC kLabels[] = {
    {0, "0%", {15, 300, 12, 8}, false, Qt::AlignLeft},
    {0, "50%", {213, 300, 18, 8}, false, Qt::AlignLeft},
    {0, "100%", {399, 300, 26, 8}, false, Qt::AlignRight},
    {IDC_FILE_NAME_LABEL, "File Name : ", {128, 324, 64, 23}, false, Qt::AlignLeft | Qt::AlignTop},
    {IDC_FILE_NAME, "", {193, 322, 229, 13}, true, Qt::AlignCenter},
    {IDC_STANDARD_LABEL, "Video Format :", {128, 347, 64, 23}, false, Qt::AlignLeft | Qt::AlignTop},
    {IDC_STANDARD, "", {193, 347, 60, 13}, true, Qt::AlignCenter},
    {IDC_TIME_LABEL, "Time : ", {258, 347, 34, 23}, false, Qt::AlignLeft | Qt::AlignTop},
    {IDC_TIME, "  ", {288, 347, 79, 12}, true, Qt::AlignLeft | Qt::AlignVCenter},
    {IDC_MODE_LABEL, "Recording Mode :", {128, 371, 64, 23}, false, Qt::AlignLeft | Qt::AlignTop},
    {IDC_MODE, "", {193, 372, 60, 13}, true, Qt::AlignCenter},
    {IDC_CAMERA_LABEL, "Camera Number :", {258, 372, 84, 23}, false, Qt::AlignLeft | Qt::AlignTop},
    {IDC_CAMERA, "", {326, 372, 96, 13}, true, Qt::AlignCenter},
};

// Dialog texts the language file replaces: control id, "MAIN" key.
constexpr std::pair<int, const char*> kControlTexts[] = {
    {IDC_CONTROL_GROUP, "CONTROL"},       {IDC_OPTION_GROUP, "OPTION"},     {IDC_WATERMARK, "WATERMARK"},
    {IDC_INFO_GROUP, "VIDEOINFO"},        {IDC_FILE_NAME_LABEL, "FILENAME"}, {IDC_TIME_LABEL, "TIME"},
    {IDC_STANDARD_LABEL, "VIDEOFORMAT"},  {IDC_CAMERA_LABEL, "CAMERANUMBER"}, {IDC_MODE_LABEL, "RECODINGMODE"},
};

// Button ids and their keys in section [TOOLTIP]; ApplyLanguage sets these tooltips.
constexpr std::pair<int, const char*> kTooltips[] = {
    {IDC_PLAY, "PLAY"}, {IDC_PAUSE, "PAUSE"}, {IDC_STOP, "STOP"}, {IDC_FIRST, "FIRST"}, {IDC_END, "END"},
};

void Place(QWidget* w, const DLG_RECT& dlu)
{
    const DLG_RECT r = DluToPixels(dlu);
    w->setGeometry(r.x, r.y, r.w, r.h);
}

}  // namespace

CPlayerDialog::CPlayerDialog(const std::string& programFolder, std::unique_ptr<CAudioSink> audio,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_programFolder(programFolder),
      m_audio(audio ? std::move(audio) : std::make_unique<CAudioPlayerSink>())
{
    // The pane holds device pixels, so that pictures are scaled once, sharp.
    const double ratio = std::max(1.0, qApp->devicePixelRatio());
    // The engine's pane is the fixed pane size in device pixels; a ratio below 1 is treated as 1.
    m_core = std::make_unique<CPlayerCore>(*this, *m_audio, CreateVideoDecoders(), nullptr,
                                           int(kPaneWidth * ratio), int(kPaneHeight * ratio));
    CDibImage idle;
    const std::string idlePath = Resource("displayback.bmp");
    // A missing or unreadable displayback.bmp leaves SetIdlePicture uncalled.
    if (!idlePath.empty() && idle.LoadFile(idlePath))
        m_core->Render().SetIdlePicture(idle.ToBgra(), idle.Width(), idle.Height());
    // The English file is the language source until SwitchLanguage sets another path.
    m_ini.SetPath(Resource("english.ini"));

    // OnGui hands its functions to this queue.
    m_calls = new CGuiCallQueue(this);
    setObjectName("102");
    setAcceptDrops(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Button, QColor(0x66, 0x66, 0xCC));  // 0xCC6666 as 0x00BBGGRR
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    const QString icon = Qs(Resource("quorvex.png"));
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));

    // The order matters. BuildDailyControls uses m_client and m_pane from BuildControls,
    // BuildMenus needs the layout BuildControls made, and ApplyLanguage needs the menus, labels
    // and buttons to exist.
    BuildControls();
    BuildDailyControls();
    BuildMenus();
    BuildView();
    LoadPictures();
    m_core->PaintIdlePicture();
    ApplyLanguage();
    RestoreChoices();
    // The activity panel is made last, so during the first ApplyLanguage m_activity is still null;
    // ApplyLanguage and StopClipWork both check it.
    m_activity = new CActivityPanel(*this);
}

CPlayerDialog::~CPlayerDialog()
{
    m_job.reset();  // cancels the work and waits for it
    m_core->Shutdown();  // waits for the playback thread, serving events
}

std::string CPlayerDialog::Resource(const std::string& name) const
{
    return FindResource(m_programFolder, name);
}

void CPlayerDialog::Start()
{
    // The pump serves events only on the dialog's own thread; called from any other thread it
    // returns false and does nothing.
    m_core->SetPump([this] {
        if (QThread::currentThread() != thread())
            return false;
        // Blocked engine calls are posted events; user input waits, so
        // that no command starts inside another one's wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    });
    m_core->Start();
}

void CPlayerDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_client = new QWidget(this);  // grows with the window; the pane takes the growth
    // The client never shrinks below the dialog's 439x432 dialog-unit area.
    const DLG_RECT least = DluToPixels({0, 0, 439, 432});
    m_client->setMinimumSize(least.w, least.h);
    layout->addWidget(m_client);

    m_pane = new CStaticView(m_core->Pane(), m_client);
    m_pane->setObjectName(Id(IDC_VIDEO));
    const DLG_RECT pane = DluToPixels({14, 14, 410, 272});
    // Only the pane's position comes from dialog units; its size is the fixed kPaneWidth by
    // kPaneHeight pixels, matching the engine's picture at ratio 1.
    m_pane->setGeometry(pane.x, pane.y, kPaneWidth, kPaneHeight);

    m_slider = new CPictureSlider(IDC_SLIDER, m_client);
    m_slider->setObjectName(Id(IDC_SLIDER));
    Place(m_slider, {15, 287, 410, 10});
    // Each drag step sends the new percent to SliderPressed; the release then seeks, which is
    // handled below.
    connect(m_slider, &CPictureSlider::PositionChanging, this,
            [this](int, int pos) { RunCommand([this, pos] { m_core->SliderPressed(pos); }); });
    connect(m_slider, &CPictureSlider::PositionReleased, this,
            [this](int, int pos) {
                // With Shift held the release shows the exact frame there.
                if (m_slider->ReleaseModifiers() & Qt::ShiftModifier)
                    RunCommand([this, pos] { m_core->ExactSeekPercent(pos); });
                else
                    RunCommand([this, pos] { m_core->SeekPercent(pos); });
            });
    // The dialog's eventFilter sees the slider's events as well.
    m_slider->installEventFilter(this);

    for (const LABEL_SPEC& l : kLabels) {
        auto* label = new QLabel(l.caption, m_client);
        Place(label, l.r);
        label->setAlignment(l.align);
        label->setTextFormat(Qt::PlainText);
        if (l.value) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
        } else {
            // Captions with an id wrap; the scale labels with id 0 stay on one line.
            label->setWordWrap(l.id != 0);
        }
        if (l.id) {
            label->setObjectName(Id(l.id));
            m_labels[l.id] = label;
        }
    }

    const struct {
        int id;
        const char* caption;
        DLG_RECT r;
    } groups[] = {{IDC_CONTROL_GROUP, "Control", {8, 311, 111, 36}},
                  {IDC_OPTION_GROUP, "Option", {7, 362, 111, 34}},
                  {IDC_INFO_GROUP, "Video Info", {123, 310, 302, 86}}};
    for (const auto& g : groups) {
        auto* box = new QGroupBox(g.caption, m_client);
        box->setObjectName(Id(g.id));
        Place(box, g.r);
        // lower() puts each frame behind the labels already made in m_client, so their texts stay
        // visible.
        box->lower();
    }

    // The buttons sit in the Control frame, 1 pixel apart.
    const DLG_RECT control = DluToPixels({8, 311, 111, 36});
    // The 32-pixel buttons are centred in the frame's height and then moved 6 pixels down. left
    // starts 15 pixels in and advances 33, so the five buttons end 15 + 5 * 32 + 4 = 179 pixels
    // from the frame's left edge.
    const int top = control.y + (control.h - 32) / 2 + 6;
    int left = control.x + 15;
    for (const BUTTON_SPEC& b : kButtons) {
        auto* button = new CPictureButton(b.caption, m_client);
        button->setObjectName(Id(b.id));
        button->setGeometry(left, top, 32, 32);
        button->SetKind(b.kind);
        left += 33;
        m_buttons[b.id] = button;
        button->installEventFilter(this);
    }
    // A click only runs its command; nothing here sets a button's latch.
    connect(m_buttons[IDC_PLAY], &QPushButton::clicked, this, &CPlayerDialog::PlayCommand);
    connect(m_buttons[IDC_PAUSE], &QPushButton::clicked, this, &CPlayerDialog::PauseCommand);
    connect(m_buttons[IDC_STOP], &QPushButton::clicked, this, &CPlayerDialog::StopCommand);
    connect(m_buttons[IDC_FIRST], &QPushButton::clicked, this, &CPlayerDialog::FirstCommand);
    connect(m_buttons[IDC_END], &QPushButton::clicked, this, &CPlayerDialog::EndCommand);

    m_watermark = new QCheckBox("Set watermark", m_client);
    m_watermark->setObjectName(Id(IDC_WATERMARK));
    Place(m_watermark, {15, 370, 99, 23});
    // A click does not take the keyboard's focus; Tab does, with its mark.
    m_watermark->setFocusPolicy(Qt::TabFocus);
    m_watermark->installEventFilter(this);
    connect(m_watermark, &QCheckBox::clicked, this,
            [this](bool on) {
                // The choice is saved at once, while the engine command may be deferred by
                // RunCommand.
                CPlayerSettings().SetVerify(on);
                RunCommand([this, on] { m_core->SetIntegrityCheck(on); });
            });

    m_dateOrder = new QComboBox(m_client);
    m_dateOrder->setObjectName(Id(IDC_DATE_ORDER));
    const DLG_RECT combo = DluToPixels({369, 347, 53, 39});
    m_dateOrder->setGeometry(combo.x, combo.y, combo.w, DluToPixels({0, 0, 0, 13}).h);
    m_dateOrder->addItems({"dd/mm/yyyy", "mm/dd/yyyy"});
    // The field is narrow: a smaller font keeps "dd/mm/yyyy" whole.
    QFont small = m_dateOrder->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_dateOrder->setFont(small);
    // Not a button: the platform's colours, not the button brush.
    QPalette plain = m_dateOrder->palette();
    plain.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    m_dateOrder->setPalette(plain);
    // The index is set, and addItems already changed it, before the connect below, so the handler
    // does not run for the initial choice.
    m_dateOrder->setCurrentIndex(0);
    m_dateOrder->installEventFilter(this);
    // This handler calls the engine directly rather than through RunCommand, and it saves the
    // order in the settings as well.
    connect(m_dateOrder, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_nDateFormat = i;
        m_core->SetDateFormat(i);
        CPlayerSettings().SetDateOrder(i);
    });

    // The export range's marks, under the panel.
    m_marks = new QLabel(m_client);
    m_marks->setObjectName(Id(IDC_MARKS));
    m_marks->setTextFormat(Qt::PlainText);
    m_marks->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Place(m_marks, {8, 399, 417, 10});
    // What the pane does not show and why, under the marks.
    m_status = new CStatusLine(m_client);
    m_status->setObjectName("status");
    Place(m_status, {8, 409, 335, 10});  // the zoom at its right end
    // The failed-check marks are a child of the slider, so they are placed relative to it.
    m_failedMarks = new CSliderMarks(m_slider);

    m_searching = new CSearchingDialog(this);
}

void CPlayerDialog::BuildMenus()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    // Each action gets its id as object name and as data and is stored in m_actions under that id;
    // a shortcut is set only when one is given.
    auto add = [this](QMenu* menu, int id, const char* caption, auto handler, QKeySequence key = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(Id(id));
        a->setData(id);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        m_actions[id] = a;
        return a;
    };
    m_fileMenu = bar->addMenu("File");
    add(m_fileMenu, ID_FILE_OPEN, "Open", [this] { OpenCommand(); }, QKeySequence::Open);
    add(m_fileMenu, ID_FILE_PRINT, "&Print", [this] { PrintCommand(); });
    add(m_fileMenu, ID_JPEG_SAVING, "JPEG Saving", [this] { JpegSavingCommand(); });
    add(m_fileMenu, ID_GO_TO_TIME, "Go to time...", [this] { GoToTimeCommand(); }, QKeySequence(Qt::CTRL | Qt::Key_G));
    m_fileMenu->addSeparator();
    add(m_fileMenu, ID_EXPORT_CLIP, "Export clip...", [this] { ExportClipCommand(); });
    add(m_fileMenu, ID_VERIFY_REPORT, "Verification report...", [this] { VerifyReportCommand(); });
    m_fileMenu->addSeparator();
    m_recentMenu = m_fileMenu->addMenu("Recent clips");
    m_recentMenu->setObjectName("recent");
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CPlayerDialog::ShowRecent);
    m_fileMenu->addSeparator();
    // Exit uses the same confirmation and shutdown as the close button, but with Accepted as the
    // dialog's result.
    add(m_fileMenu, ID_EXIT, "Exit", [this] {
            if (ConfirmStopJob())
                RequestShutdown(QDialog::Accepted);
        }, QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Enabling is recomputed each time the File menu opens, and once here so the actions and their
    // shortcuts start in a defined state.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &CPlayerDialog::UpdateMenuEnabling);
    UpdateMenuEnabling();

    m_langMenu = bar->addMenu("Lang");
    // The group is exclusive, so checking one language action unchecks the others.
    auto* group = new QActionGroup(this);
    for (const LANGUAGE_ENTRY& l : kLanguages) {
        const int id = l.id;
        QAction* a = add(m_langMenu, id, l.name, [this, id] { SwitchLanguage(id); });
        a->setCheckable(true);
        group->addAction(a);
    }
    m_helpMenu = bar->addMenu("Help");
    add(m_helpMenu, ID_ABOUT, "QM Series Quorvex Info", [this] {
        // The About dialog reads its texts through GetString, so it follows the current language.
        CAboutDialog about(this, [this](const std::string& s, const std::string& k, const std::string& d) {
            return GetString(s, k, d);
        });
        about.exec();
    });
}

void CPlayerDialog::LoadPictures()
{
    CDibImage strip;
    const std::string stripPath = Resource("PlayButton.bmp");
    if (!stripPath.empty() && strip.LoadFile(stripPath)) {
        // This maps picture index to strip column: pictures 0 to 3 use columns 0 to 3, and picture
        // 4 (focused) reuses column 1, so a focused button looks like a normal one.
        const int columns[5] = {0, 1, 2, 3, 1};
        for (const BUTTON_SPEC& b : kButtons)
            m_buttons[b.id]->SetImages(columns, strip, 0, b.row, 32, 32);
    }
    CDibImage channel, played, thumb, dragged;
    auto load = [this](CDibImage& image, const char* name) {
        const std::string path = Resource(name);
        return !path.empty() && image.LoadFile(path);
    };
    if (load(channel, "SliderChannel.bmp")) {
        // The played picture is optional; without it the channel is drawn alone.
        m_slider->SetChannelPictures(channel, load(played, "SliderPlayed.bmp") ? &played : nullptr);
        // The slider's rectangle is the pane's width: 0 % and 100 % line
        // up with the pane's edges and the scale's labels.
        m_slider->StretchTo(DluToPixels({15, 287, 410, 10}).w);
    }
    if (load(thumb, "SliderThumb.bmp"))
        m_slider->SetThumbPictures(thumb, load(dragged, "SliderThumbDrag.bmp") ? &dragged : nullptr, -1);
    // The margins and range are set even when no slider picture could be loaded.
    m_slider->SetMarginLeft(0);
    m_slider->SetMarginRight(6);
    // The slider works in percent, which its signals pass to SliderPressed, SeekPercent and
    // ExactSeekPercent.
    m_slider->SetRange(0, 100, true);
}

CPictureButton* CPlayerDialog::Button(int id) const
{
    // Unknown ids give null here, whereas m_buttons[id] would insert an empty entry.
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

QAction* CPlayerDialog::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QLabel* CPlayerDialog::Label(int id) const
{
    const auto it = m_labels.find(id);
    return it == m_labels.end() ? nullptr : it->second;
}

std::string CPlayerDialog::LanguagePath() const
{
    // m_ini's path is read and set only under m_iniMutex; SwitchLanguage sets it under the same
    // lock.
    std::lock_guard<std::mutex> lk(m_iniMutex);
    return m_ini.Path();
}

// ---- threads -------------------------------------------------------------

void CPlayerDialog::OnGui(const std::function<void()>& fn)
{
    m_calls->Call(fn);
}

void CPlayerDialog::RunCommand(std::function<void()> fn)
{
    // Once shutdown has begun, every command is dropped, including those waiting for a retry.
    if (m_shutDown)
        return;
    // While a command runs or a notice is open, a new command is retried every 10 ms instead of
    // being nested. The engine's pump serves events during its waits, so without this a queued
    // event could start a second command inside the first.
    if (m_commandDepth > 0 || m_noticeDepth > 0) {
        QTimer::singleShot(10, this, [this, fn = std::move(fn)]() mutable { RunCommand(std::move(fn)); });
        return;
    }
    // The depth counts the running command; fn runs on the caller's stack.
    ++m_commandDepth;
    fn();
    --m_commandDepth;
}

// ---- commands ------------------------------------------------------------

void CPlayerDialog::PlayCommand() { RunCommand([this] { m_core->Play(); }); }
void CPlayerDialog::PauseCommand() { RunCommand([this] { m_core->Pause(); }); }
void CPlayerDialog::StopCommand() { RunCommand([this] { m_core->Stop(); }); }
void CPlayerDialog::FirstCommand() { RunCommand([this] { m_core->First(); }); }
void CPlayerDialog::EndCommand() { RunCommand([this] { m_core->Last(); }); }

void CPlayerDialog::Repaint() { RunCommand([this] { m_core->Repaint(); }); }

void CPlayerDialog::RequestShutdown(int result)
{
    // The job is cancelled at once, even if the shutdown command below has to wait behind a
    // running command.
    if (m_job)
        m_job->Cancel();
    RunCommand([this, result] {
        // From here on deferred commands are dropped and the end of an
        // export or report is not reported; one in progress stops first and
        // leaves no file behind.
        m_shutDown = true;
        if (m_job)
            m_job->Cancel();
        // This waits for the job to finish, serving non-input events every 5 ms so it can
        // complete.
        while (m_job && !m_job->Done()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(5);
        }
        m_job.reset();
        StopClipWork();
        m_searching->hide();
        // done() ends the dialog's exec() with result; closeEvent relies on this to hide the
        // window.
        done(result);
    });
}

bool CPlayerDialog::StillInput(STILL_INPUT* input, std::vector<uint8_t>* held)
{
    // held receives the pixel copy and input->held points into it, so held must outlive every use
    // of input.
    HeldFormat format = HeldFormat::Yuy2;
    if (!m_core->Render().CopyHeldPicture(*held, &input->width, &input->height, &format))
        return false;
    input->held = held->data();
    // Any held format other than Bgr24 is passed on as Yuy2.
    input->format = format == HeldFormat::Bgr24 ? PictureFormat::Bgr24 : PictureFormat::Yuy2;
    input->ipCamera = m_core->m_nIpCamera.load();
    input->timeText = m_panelTexts.time;
    input->cameraText = m_panelTexts.camera;
    input->modeText = m_panelTexts.mode;
    return true;
}

void CPlayerDialog::PrintCommand()
{
    RunCommand([this] {
        if (!StillCommandsAllowed())
            return;
        // The held picture is repainted before it is copied for printing.
        m_core->Thread().RepaintHeldPicture();
        STILL_INPUT input;
        std::vector<uint8_t> held;
        // Only a print that gets its input and succeeds is audited.
        if (StillInputAsChosen(&input, &held) && PrintStill(input))
            Audit("print");
    });
}

void CPlayerDialog::UpdateMenuEnabling()
{
    const bool on = StillCommandsAllowed();
    m_actions[ID_FILE_PRINT]->setEnabled(on);
    m_actions[ID_JPEG_SAVING]->setEnabled(on);
    // Go to time needs an export clip's recording times.
    m_actions[ID_GO_TO_TIME]->setEnabled(m_core->m_bClipOpened.load() != 0 &&
                                         m_core->Thread().ClipMode() == CLIP_EXPORT);
    // Export clip and the verification report are enabled together, by the same test.
    const bool exportOn = ExportCommandsAllowed();
    m_actions[ID_EXPORT_CLIP]->setEnabled(exportOn);
    m_actions[ID_VERIFY_REPORT]->setEnabled(exportOn);
}

void CPlayerDialog::SwitchLanguage(int id)
{
    // The language file is found from the program folder, the language's file name and the current
    // directory. If it is not found, the path, the setting and the Qt translations stay as they
    // were, but the texts are still reapplied.
    const std::string path = FindLanguageFile(m_programFolder, LanguageFile(id), QDir::currentPath().toStdString());
    if (!path.empty()) {
        {
            std::lock_guard<std::mutex> lk(m_iniMutex);
            m_ini.SetPath(path);
        }
        CPlayerSettings().SetLanguage(id);
        UseQtTranslations(id);
    }
    ApplyLanguage();
    // The chosen language's action is checked, which unchecks the others in the exclusive group.
    if (QAction* a = Action(id))
        a->setChecked(true);
}

void CPlayerDialog::ApplyLanguage()
{
    ShowTitle();
    // These keys pass an empty default; the later items pass English ones.
    m_fileMenu->setTitle(Qs(GetString("MENU", "FILE", "")));
    m_actions[ID_FILE_OPEN]->setText(Qs(GetString("MENU", "OPEN", "")));
    m_actions[ID_FILE_PRINT]->setText(Qs(GetString("MENU", "PRINT", "")));
    m_actions[ID_JPEG_SAVING]->setText(Qs(GetString("MENU", "JPEG", "")));
    m_actions[ID_EXIT]->setText(Qs(GetString("MENU", "EXIT", "")));
    m_actions[ID_GO_TO_TIME]->setText(Qs(GetString("MENU", "GOTOTIME", "Go to time...")));
    m_actions[ID_EXPORT_CLIP]->setText(Qs(GetString("MENU", "EXPORTCLIP", "Export clip...")));
    m_actions[ID_VERIFY_REPORT]->setText(Qs(GetString("MENU", "VERIFYREPORT", "Verification report...")));
    m_langMenu->setTitle(Qs(GetString("MENU", "LANG", "")));
    for (const LANGUAGE_ENTRY& l : kLanguages)
        m_actions[l.id]->setText(Qs(GetString("MENU", l.key, "")));
    m_helpMenu->setTitle(Qs(GetString("MENU", "HELP", "")));
    m_recentMenu->setTitle(Qs(GetString("MENU", "RECENT", "Recent clips")));
    m_actions[ID_ABOUT]->setText(Qs(GetString("MENU", "ABOUT2", "")));
    for (const auto& [id, key] : kControlTexts) {
        const QString text = Qs(GetString("MAIN", key, ""));
        // Controls are found by object name, which is their id; a missing control or a widget of
        // another type is left unchanged.
        if (QWidget* w = m_client->findChild<QWidget*>(Id(id))) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(text);
            else if (auto* box = qobject_cast<QGroupBox*>(w))
                box->setTitle(text);
            else if (auto* check = qobject_cast<QCheckBox*>(w))
                check->setText(text);
        }
    }
    m_actions[32780]->setChecked(true);
    m_core->RelabelRecordingMode();
    // Each transport button's tooltip comes from section [TOOLTIP].
    for (const auto& [button, key] : kTooltips)
        m_buttons[button]->setToolTip(Qs(GetString("TOOLTIP", key, "")));
    ShowMarks();
    ApplyViewLanguage();
    if (m_activity)
        m_activity->ApplyLanguage();
}

void CPlayerDialog::ShowFrameNumber()
{
    // Never waits for the index: while it is on its way, asks again a
    // little later (for ten seconds at most).
    int64_t frame = -1;
    const bool paused = m_core->m_bClipOpened.load() && m_core->Transport() == TransportState::Paused;
    if (paused)
        frame = m_core->Thread().ShownVideoFrame(false);
    // The title is redrawn only when the frame shown in it changes.
    if (frame != m_titleFrame) {
        m_titleFrame = frame;
        ShowTitle();
    }
    // A retry runs every 250 ms, 40 times at most (the ten seconds), and only one is pending at a
    // time.
    if (paused && frame < 0 && !m_frameRetryPending && m_frameRetries < 40) {
        m_frameRetryPending = true;
        ++m_frameRetries;
        QTimer::singleShot(250, this, [this] {
            m_frameRetryPending = false;
            ShowFrameNumber();
        });
    } else if (frame >= 0 || !paused) {
        m_frameRetries = 0;
    }
}

void CPlayerDialog::StepFrameCommand(int direction)
{
    RunCommand([this, direction] { m_core->StepFrame(direction); });
}

void CPlayerDialog::SetSpeedCommand(int quarters)
{
    // Speeds that IsPlaybackSpeed rejects are ignored. m_speedQuarters changes at once, so the
    // counter and the title show the new speed even if the command is deferred.
    if (!IsPlaybackSpeed(quarters))
        return;
    m_speedQuarters = quarters;
    RunCommand([this, quarters] { m_core->SetSpeed(quarters); });
    ShowTitle();
}

// ---- events --------------------------------------------------------------

void CPlayerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The focused control always shows its focus mark, not only after Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // Repaint goes through RunCommand like any other command.
    Repaint();
}

void CPlayerDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The picture is repainted after any window state change except one that leaves the window
    // minimised.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized))
        Repaint();
}
