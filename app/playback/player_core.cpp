// CPlayerCore.
#include "app/playback/player_core.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/clipfiles/clip_kind.h"
#include "app/info/time_entry.h"
#include "app/render/yuy2_surface.h"

CPlayerCore::CPlayerCore(CPlayerView& view, CAudioSink& audio,
                         std::unique_ptr<CVideoFrameDecoder> video,
                         std::unique_ptr<CRenderSurface> surface, int paneWidth, int paneHeight)
    : m_view(view),
      m_audio(audio),
      m_surface(surface ? std::move(surface) : std::make_unique<CYuy2Surface>()),
      m_render(m_surface.get(), &m_pane, &m_bRenderFallback),
      m_thread(std::move(video))
{
    m_pane.Resize(paneWidth, paneHeight);
    m_queue.SetOwner(this);
    m_clock.SetOwner(this);
    m_render.SetFormatListener([this](bool fallback) { m_thread.Video().SetFallbackFormats(fallback); });
}

CPlayerCore::~CPlayerCore() { Shutdown(); }

void CPlayerCore::SetPump(WaitPump pump)
{
    m_pump = pump;
    m_thread.SetPump(pump);
    m_queue.SetPump([pump] { pump(); });
}

void CPlayerCore::ShowTransport(TransportState state)
{
    m_transport = state;
    m_view.ShowTransport(state);
}

bool CPlayerCore::TransportReady()
{
    if (!m_bClipOpened.load()) {
        ShowTransport(TransportState::Stopped);
        return false;
    }
    return m_nTotalFrames.load() != 0;
}

void CPlayerCore::Start()
{
    if (m_started)
        return;
    m_started = true;
    m_thread.AttachOwner(DISPLAY_CONTEXT{this, &m_clock, &m_queue, &m_audio, &m_render});
}

void CPlayerCore::Shutdown()
{
    if (!m_started || m_shutDown)
        return;
    m_shutDown = true;
    PostControl(CONTROL_PAUSE);
    m_thread.ResetPlayback();
    PumpingSleep(m_pump, 100);
    m_thread.Post(MSG_QUIT);
    m_thread.Join();
    m_clock.Close();
    m_surface->DestroyDDraw();
}

std::string CPlayerCore::GetString(const std::string& section, const std::string& key,
                                   const std::string& def)
{
    return m_view.GetString(section, key, def);
}

void CPlayerCore::ShowPlaybackNotice(const std::string& text, int code)
{
    NoticeActions(code);
    m_view.ShowMessage(text, GetString("MESSAGE", "INFO", ""));
}

void CPlayerCore::ReportInvalidFile(const std::string& detail)
{
    NoticeActions(NOTICE_STOP);
    m_view.ShowRefusal(GetString("MESSAGE", "INVALIDE", ""), detail, GetString("MESSAGE", "INFO", ""));
}

void CPlayerCore::ReportCutHeader(size_t bytes)
{
    (void)bytes;
    m_view.ShowMessage(GetString("MESSAGE", "CUTHEADER", "The clip ends inside a frame header; its cut-off end "
                                                         "was not played."),
                       GetString("MESSAGE", "INFO", ""));
}

void CPlayerCore::NoticeActions(int code)
{
    if (code == NOTICE_PAUSE) {
        PostControl(CONTROL_PAUSE);
        ShowTransport(TransportState::Paused);
    } else if (code == NOTICE_STOP) {
        PostControl(CONTROL_STOP, int(m_transportGeneration.load()));
        ShowTransport(TransportState::Stopped);
        m_thread.DropHeldPicture();
        PaintIdlePicture();
        m_sliderPercent = 0;
        m_view.ShowSliderPosition(0);
    }
}

namespace {
thread_local bool t_inClockStep = false;
}

void CPlayerCore::SetPlaybackPosition(int index)
{
    // A Stop, First or End that comes while a step runs wins over the step,
    // also when it comes after this check: the view checks again where it
    // moves the slider, and only then is the position taken.
    const bool step = t_inClockStep;
    const auto current = [this, step] {
        return !step || m_stepGeneration.load() == m_transportGeneration.load();
    };
    if (!current())
        return;
    const int total = m_nTotalFrames.load();
    if (total == 0)
        return;
    const int percent = int(int64_t(index) * 100 / total);
    m_view.ShowStepSliderPosition(percent, [this, current, percent] {
        if (!current())
            return false;
        m_sliderPercent = percent;
        return true;
    });
    if (index == total && current())
        ShowTransport(TransportState::Paused);
}

void CPlayerCore::EnableWatermarkCheck(bool enable) { m_view.EnableWatermarkCheck(enable); }

void CPlayerCore::ReportFailedCheck(const FAILED_CHECK& failed, int position)
{
    const TextLookupFn lookup = [this](const std::string& s, const std::string& k, const std::string& d) {
        return GetString(s, k, d);
    };
    const int total = m_nTotalFrames.load();
    const double at = total > 0 ? std::clamp(double(position) / total, 0.0, 1.0) : -1.0;
    m_view.ShowFailedCheck(at, HiddenFramesStatus(lookup, failed));
    ShowPlaybackNotice(FailedCheckNotice(lookup, failed, m_panel.DateFormat()), NOTICE_PAUSE);
}

void CPlayerCore::ReportUncheckedClip(int64_t frames)
{
    const TextLookupFn lookup = [this](const std::string& s, const std::string& k, const std::string& d) {
        return GetString(s, k, d);
    };
    m_view.ShowStatus(UncheckedFramesStatus(lookup, frames));
}

void CPlayerCore::ReportTimeOutside(uint32_t first, uint32_t last)
{
    const int order = m_panel.DateFormat();
    const std::string text = GetString("MESSAGE", "TIMEOUTSIDE", "This time is outside the clip, which covers:") +
                             "\n" + FormatRecordingTime(first, order).substr(1) + " - " +
                             FormatRecordingTime(last, order).substr(1);
    m_view.ShowMessage(text, GetString("MESSAGE", "INFO", ""));
}

void CPlayerCore::ShowSearching(bool show) { m_view.ShowSearching(show); }

void CPlayerCore::ShowPanel(const PANEL_UPDATE& update)
{
    if (update.changed)
        m_view.ShowPanelFields(update);
}

void CPlayerCore::ShowFileName()
{
    SyncPanelClip();
    ShowPanel(m_panel.ShowFileName());
    m_view.ShowFileName(ClipPath());
}

void CPlayerCore::UpdateClipInfoFromRecord(FRAME_HEADER& header)
{
    SyncPanelClip();
    ShowPanel(m_panel.FromFrameHeader(header));
    m_view.ShowFrameInfo(header);
}

void CPlayerCore::UpdateClipInfo(const AVI_FRAME_INFO& info)
{
    SyncPanelClip();
    ShowPanel(m_panel.FromAviInfo(info));
    m_view.ShowAviFrameInfo(info);
}

void CPlayerCore::RelabelRecordingMode() { ShowPanel(m_panel.RelabelMode()); }

void CPlayerCore::PaintIdlePicture()
{
    m_render.PaintIdlePicture();
    m_view.PaneChanged();
}

void CPlayerCore::OnClockTick(uint32_t timerId)
{
    if (timerId != m_clock.CurrentTimerId())
        return;
    m_clock.Stop();
    uint32_t run = 0;
    {
        std::lock_guard<std::mutex> gate(m_stepGate);
        // No step between a Stop, First or End and its handling.
        if (!m_thread.Playing() || m_thread.TransportHandled() != m_transportGeneration.load())
            return;
        m_nStepInProgress = 1;
        m_stepGeneration = m_transportGeneration.load();
        run = m_thread.PlayRun();
    }
    t_inClockStep = true;
    const int r = m_thread.ClipMode() == CLIP_AVI ? m_thread.AviStep() : m_thread.ExportStep();
    t_inClockStep = false;
    // The pause of a step that ended playback is posted before the step
    // counts as over, so a command after it comes after the pause; it
    // names the step's run, so that it cannot stop a run started since.
    if (r == 0)
        PostControl(CONTROL_STEP_ENDED, int(run));
    m_nStepInProgress = 0;
    m_view.PaneChanged();
}

void CPlayerCore::PrepareOpen()
{
    ShowTransport(TransportState::Paused);
    PostControl(CONTROL_PAUSE);
}

void CPlayerCore::CancelOpen()
{
    ShowTransport(TransportState::Stopped);
    if (m_bClipOpened.load())
        PrepareOpen();
}

void CPlayerCore::OpenCurrentPath(const std::string& path)
{
    ShowTransport(TransportState::Paused);
    PostControl(CONTROL_PAUSE);
    SetOpenPath(path);
    if (path.empty())
        return;
    // Asked for before the close: an earlier open not yet carried out is
    // passed over, also when this one is refused.
    const uint32_t open = m_thread.BeginOpen();
    // Blanked before the open is posted, so the clip's first frame writes
    // every field.
    m_panel.OnOpen(path);
    m_view.ClearCheckMarks();
    if (m_bClipOpened.load()) {
        m_thread.CloseClip();
    } else {
        m_thread.ResetPlayback();
        m_bClipOpened = 1;
    }
    OpenByExtension(path, open);
    PaintIdlePicture();
    m_view.BlankClipInfo();
}

bool CPlayerCore::OpenByExtension(const std::string& path, uint32_t open)
{
    m_render.InitRenderer();
    ShowTransport(TransportState::Playing);
    PostControl(CONTROL_PAUSE);
    // By content first, then by the extension in any case; a folder name
    // such as "clips.exp" does not decide.
    switch (ClipKindOf(path)) {
    case ClipKind::Export:
        m_thread.PostOpen(MSG_OPEN_EXPORT, open, path);
        return true;
    case ClipKind::Avi:
        m_thread.PostOpen(MSG_OPEN_AVI, open, path);
        return true;
    case ClipKind::None:
        break;
    }
    m_view.ShowRefusal(GetString("MESSAGE", "INVALIDE", ""), "neither an export clip nor an AVI clip", "");
    SetClipPath("");
    ShowFileName();
    ShowTransport(TransportState::Stopped);
    m_nTotalFrames = 0;
    PaintIdlePicture();
    return false;
}

void CPlayerCore::Play()
{
    if (!TransportReady())
        return;
    if (m_sliderPercent.load() == 100) {
        // At the end, play starts again from the first picture.
        const uint32_t generation = ++m_transportGeneration;
        m_sliderPercent = 0;
        m_view.ShowSliderPosition(0);
        PostControl(CONTROL_FIRST, int(generation));
    }
    ShowTransport(TransportState::Playing);
    PostControl(CONTROL_PLAY);
}

void CPlayerCore::Pause()
{
    if (!TransportReady())
        return;
    ShowTransport(TransportState::Paused);
    PostControl(CONTROL_PAUSE);
}

void CPlayerCore::Stop()
{
    if (!TransportReady())
        return;
    const uint32_t generation = ++m_transportGeneration;
    ShowTransport(TransportState::Stopped);
    m_sliderPercent = 0;
    m_view.ShowSliderPosition(0);
    PostControl(CONTROL_STOP, int(generation));
    PaintIdlePicture();
    // No picture, no time: the old frame's time does not stay behind.
    ShowPanel(m_panel.ClearTime());
}

void CPlayerCore::First()
{
    if (!TransportReady())
        return;
    const uint32_t generation = ++m_transportGeneration;
    ShowTransport(TransportState::Paused);
    m_sliderPercent = 0;
    m_view.ShowSliderPosition(0);
    PostControl(CONTROL_FIRST, int(generation));
}

void CPlayerCore::Last()
{
    if (!TransportReady())
        return;
    const uint32_t generation = ++m_transportGeneration;
    ShowTransport(TransportState::Paused);
    m_sliderPercent = 100;
    m_view.ShowSliderPosition(100);
    PostControl(CONTROL_LAST, int(generation));
}

void CPlayerCore::SeekPercent(int percent)
{
    const int total = m_nTotalFrames.load();
    if (total == 0)
        return;
    m_sliderPercent = percent;
    if (percent == 100)
        return;
    PostControl(CONTROL_SEEK, int(uint32_t(percent) * uint32_t(total) / 100u));
    ShowTransport(TransportState::Playing);
}

void CPlayerCore::SliderPressed(int percent)
{
    m_sliderPercent = percent;
    ShowTransport(TransportState::Paused);
    PostControl(CONTROL_PAUSE);
}

void CPlayerCore::Repaint()
{
    PaintIdlePicture();
    const TransportState t = m_transport.load();
    if (m_bClipOpened.load() && (t == TransportState::Paused || t == TransportState::Playing))
        PostControl(CONTROL_REPAINT);
}

void CPlayerCore::SetIntegrityCheck(bool on)
{
    PostControl(on ? CONTROL_CHECK_ON : CONTROL_CHECK_OFF);
}

void CPlayerCore::ExactSeek(int videoFrame)
{
    if (!m_bClipOpened.load() || m_nTotalFrames.load() == 0 || videoFrame < 0)
        return;
    PostControl(CONTROL_EXACT_SEEK, videoFrame);
}

void CPlayerCore::ExactSeekPercent(int percent)
{
    if (m_nTotalFrames.load() == 0)
        return;
    m_sliderPercent = percent;
    const int64_t frames = m_thread.VideoFrameCount();
    // Before the index knows the clip's video frames, the records stand in.
    const int64_t total = frames > 0 ? frames : m_nTotalFrames.load();
    int64_t frame = int64_t(percent) * total / 100;
    if (frame >= total)
        frame = total - 1;
    ExactSeek(int(std::max<int64_t>(frame, 0)));
}

void CPlayerCore::StepFrame(int direction)
{
    if (!m_bClipOpened.load() || m_nTotalFrames.load() == 0 || direction == 0)
        return;
    m_view.ShowTransport(TransportState::Paused);
    PostControl(direction > 0 ? CONTROL_STEP_FORWARD : CONTROL_STEP_BACK);
}

void CPlayerCore::SetSpeed(int quarters)
{
    if (IsPlaybackSpeed(quarters))
        PostControl(CONTROL_SET_SPEED, quarters);
}

void CPlayerCore::GoToTime(time_t utc)
{
    if (!m_bClipOpened.load() || m_nTotalFrames.load() == 0 || utc < 0 || utc > time_t(UINT32_MAX))
        return;
    PostControl(CONTROL_GO_TO_TIME, int(uint32_t(utc)));
}

bool CPlayerCore::GoToLocalTime(const std::string& text, int dateOrder)
{
    int64_t utc = 0;
    if (!ParsePanelTime(text, dateOrder, &utc))
        return false;
    GoToTime(time_t(utc));
    return true;
}
