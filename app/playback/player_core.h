// CPlayerCore: everything the main window owns and does for the playback
// engine, without widgets: the clock and its tick handler, the frame queue,
// the render path and pane image, the playback thread, the notices and the
// open and transport commands. The Qt dialog, the headless tool and the
// tests each own one and give it a view.
#pragma once

#include <memory>
#include <string>

#include "app/audio/audio_sink.h"
#include "app/info/clip_info_panel.h"
#include "app/playback/display_thread.h"
#include "app/playback/playback_clock.h"
#include "app/playback/player_view.h"
#include "app/playback/player_window.h"
#include "app/playback/wait_pump.h"
#include "app/render/pane_image.h"
#include "app/render/render_path.h"
#include "app/render/render_surface.h"

class CPlayerCore : public CPlayerWindow, public CClockOwner {
public:
    // surface: the render surface (the libyuv one when null). The pane is
    // paneWidth x paneHeight pixels.
    CPlayerCore(CPlayerView& view, CAudioSink& audio, std::unique_ptr<CVideoFrameDecoder> video,
                std::unique_ptr<CRenderSurface> surface = nullptr, int paneWidth = 765,
                int paneHeight = 530);
    ~CPlayerCore() override;

    // Set before Start by a window whose thread must keep serving events
    // while it waits here (the queue flush, the file lock, the pause of
    // shutting down, the join).
    void SetPump(WaitPump pump);
    // Starts the playback thread.
    void Start();
    // The shutdown order: pause, reset, 100 ms, quit, wait, close the clock.
    void Shutdown();

    // Window commands.
    // Before the Open dialog: latch Pause and post pause.
    void PrepareOpen();
    // The Open dialog was cancelled.
    void CancelOpen();
    void OpenCurrentPath(const std::string& path);
    void Play();
    void Pause();
    void Stop();
    void First();
    void Last();
    // Slider pressed or dragged to percent p: playback pauses.
    void SliderPressed(int percent);
    // Slider released at percent p.
    void SeekPercent(int percent);
    void SetIntegrityCheck(bool on);
    // The window was repainted: the idle picture, then the held picture
    // again (code 12) while a clip is paused or playing.
    void Repaint();

    // What the toggle buttons show; Stopped also stands for no clip.
    TransportState Transport() const { return m_transport.load(); }
    // Print and JPEG Saving are possible: paused on an opened clip.
    bool StillCommandsEnabled() const
    {
        return m_bClipOpened.load() != 0 && m_transport.load() == TransportState::Paused;
    }

    // Frame-exact navigation, for the window's keys and entries.
    // Shows exactly video frame n (0-based); playing goes on from there.
    void ExactSeek(int videoFrame);
    // Slider released at percent p with Shift: the exact frame there.
    void ExactSeekPercent(int percent);
    // Pauses and shows the next (direction > 0) or previous video frame.
    void StepFrame(int direction);
    // Playback speed in quarters: 1, 2, 4 (normal), 8, 16, 32.
    void SetSpeed(int quarters);
    // The first video frame recorded at or after t (seconds since 1970
    // UTC; the window converts the local time it was given).
    void GoToTime(time_t utc);
    // The same from the "go to time" entry: local time in the panel's form
    // and date order. False (nothing done) when the text is no time.
    bool GoToLocalTime(const std::string& text, int dateOrder);

    // CPlayerWindow
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) override;
    void ShowPlaybackNotice(const std::string& text, int code) override;
    void ReportInvalidFile(const std::string& detail) override;
    void ReportCutHeader(size_t bytes) override;
    void SetPlaybackPosition(int index) override;
    void EnableWatermarkCheck(bool enable) override;
    void ShowSearching(bool show) override;
    void ShowFileName() override;
    void UpdateClipInfoFromRecord(FRAME_HEADER& header) override;
    void UpdateClipInfo(const AVI_FRAME_INFO& info) override;
    void PaintIdlePicture() override;
    void PaneChanged() override { m_view.PaneChanged(); }
    void ReportFailedCheck(const FAILED_CHECK& failed, int position) override;
    void ReportUncheckedClip(int64_t frames) override;
    void ReportTimeOutside(uint32_t first, uint32_t last) override;

    // The information panel. Date order of its time text (DATE_ORDER_DMY or
    // _MDY); the time on screen is rewritten at once.
    void SetDateFormat(int dateFormat) { ShowPanel(m_panel.SetDateFormat(dateFormat)); }
    // After a language change: rewrites the recording-mode field in the new
    // language once a frame has shown a mode.
    void RelabelRecordingMode();
    // The information panel's texts, for the snapshot dialog and printing.
    const CClipInfoPanel& InfoPanel() const { return m_panel; }

    // CClockOwner: runs one step per current tick; a failed step posts pause.
    void OnClockTick(uint32_t timerId) override;

    CDisplayThread& Thread() { return m_thread; }
    CPaneImage& Pane() { return m_pane; }
    CRenderPath& Render() { return m_render; }
    CPlaybackClock& Clock() { return m_clock; }
    CFrameQueue& Queue() { return m_queue; }
    int SliderPercent() const { return m_sliderPercent.load(); }

private:
    // The transport side of a notice: code 3 pauses, code 4 stops.
    void NoticeActions(int code);
    void PostControl(int code, int argument = 0) { m_thread.Post(MSG_CONTROL, code, argument); }
    void ShowTransport(TransportState state);
    // A transport command may act: a clip was opened and has frames.
    // Before the first clip the buttons are only unlatched.
    bool TransportReady();
    // open: the number BeginOpen gave.
    bool OpenByExtension(const std::string& path, uint32_t open);

    CPlayerView& m_view;
    CAudioSink& m_audio;
    CPaneImage m_pane;
    std::unique_ptr<CRenderSurface> m_surface;
    CRenderPath m_render;
    CPlaybackClock m_clock{10};
    CFrameQueue m_queue;
    CDisplayThread m_thread;
    std::atomic<int> m_sliderPercent{0};
    // Stop, First and End move the slider themselves; a clock step that
    // began before them must not move it back afterwards.
    std::atomic<uint32_t> m_transportGeneration{0};
    std::atomic<uint32_t> m_stepGeneration{0};
    std::atomic<TransportState> m_transport{TransportState::Stopped};
    WaitPump m_pump;
    bool m_started = false;
    bool m_shutDown = false;

    // Hands the clip's path and IP camera to the panel before a refresh.
    void SyncPanelClip() { m_panel.SetClip(ClipPath(), m_nIpCamera.load()); }
    void ShowPanel(const PANEL_UPDATE& update);
    CClipInfoPanel m_panel{[this](const std::string& section, const std::string& key, const std::string& def) {
        return m_view.GetString(section, key, def);
    }};
};
