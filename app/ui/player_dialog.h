// CPlayerDialog: the main window. It owns one CPlayerCore and is its view:
// it turns clicks, keys, drops and the slider into core commands and shows
// what the core tells it. Calls from the playback and clock threads run on
// the window's thread before the caller continues; the window's own waits
// inside the core keep serving events through the pump.
#pragma once

#include <QDialog>
#include <QRect>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/audio/audio_sink.h"
#include "app/grid/grid_model.h"
#include "app/playback/player_core.h"
#include "app/playback/player_view.h"
#include "app/still/still_input.h"
#include "platform/ini_file.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class QWheelEvent;
class CClipDigest;
class CPictureButton;
class CPictureSlider;
class CStaticView;
class CSearchingDialog;
class CSliderMarks;
class CStatusLine;
class CViewControl;
class CAdjustPanel;
class CGuiCallQueue;
class CBackgroundJob;
class CActivityPanel;
struct CLIP_EXPORT_RESULT;

// Control and command ids, also the widgets' and actions' object names.
enum : int {
    IDC_PLAY = 1000,
    IDC_CONTROL_GROUP = 1001,
    IDC_PAUSE = 1002,
    IDC_SLIDER = 1004,
    IDC_STOP = 1005,
    IDC_VIDEO = 1007,
    IDC_END = 1008,
    IDC_FIRST = 1009,
    IDC_FILE_NAME = 1011,
    IDC_CAMERA = 1012,
    IDC_TIME = 1014,
    IDC_STANDARD = 1015,
    IDC_MODE = 1016,
    IDC_FILE_NAME_LABEL = 1017,
    IDC_INFO_GROUP = 1018,
    IDC_CAMERA_LABEL = 1019,
    IDC_STANDARD_LABEL = 1021,
    IDC_MODE_LABEL = 1022,
    IDC_TIME_LABEL = 1023,
    IDC_WATERMARK = 1024,
    IDC_OPTION_GROUP = 1027,
    IDC_DATE_ORDER = 1030,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT = 57607,
    ID_JPEG_SAVING = 32771,
    ID_EXIT = 32772,
    ID_ABOUT = 57664,
    ID_GO_TO_TIME = 32800,
    ID_EXPORT_CLIP = 32801,
    ID_VERIFY_REPORT = 32802,
    IDC_MARKS = 1031,
};

class CPlayerDialog : public QDialog, public CPlayerView {
    Q_OBJECT
public:
    // programFolder: where the resources are looked up (see program_paths.h).
    // audio: the audio device; the SDL one when null.
    explicit CPlayerDialog(const std::string& programFolder, std::unique_ptr<CAudioSink> audio = nullptr,
                           QWidget* parent = nullptr);
    ~CPlayerDialog() override;

    // Starts the playback thread; then the window may be shown.
    void Start();
    // The audio device, shared with the grid's sound.
    CAudioSink& AudioSink() { return *m_audio; }
    // The recording-time offset the cameras side by side show clip with
    // (its active view's); snapshots and exports of that clip state it.
    void SetGridOffset(const std::string& clip, const GRID_OFFSET& offset) { m_gridOffset = {clip, offset}; }
    // The grid's offset for the clip open in words ("+40 ms"), empty for none.
    std::string GridOffsetTextHere() const;

    // Commands, as the menus, buttons and keys run them.
    void OpenCommand();
    void OpenCurrentPath(const QString& path);
    void PlayCommand();
    void PauseCommand();
    void StopCommand();
    void FirstCommand();
    void EndCommand();
    // The shutdown request of Exit (accepted) and the close box (rejected).
    void RequestShutdown(int result);
    // File > Print and File > JPEG Saving (paused on an opened clip only).
    void PrintCommand();
    void JpegSavingCommand();
    // The window was exposed again: the idle picture, then code 12.
    void Repaint();
    void SwitchLanguage(int id);
    void ApplyLanguage();
    // Frame stepping (paused), playback speed and the "go to time" entry.
    void StepFrameCommand(int direction);
    // Speed in quarters of the normal speed (1..32, see SetSpeed).
    void SetSpeedCommand(int quarters);
    int SpeedQuarters() const { return m_speedQuarters; }
    // The frame number the title shows (paused on a picture), else -1.
    int64_t TitleFrame() const { return m_titleFrame; }
    void GoToTimeCommand();
    // Left/Right (1 s) and Shift+Left/Right (10 s): the exact frame that far
    // from the one on screen; paused stays paused, playing plays on.
    void SeekSecondsCommand(int seconds);
    // The sound: volume in percent (remembered) and mute (M).
    void SetVolumeCommand(int percent);
    void ToggleMuteCommand();
    int Volume() const { return m_volumePercent; }
    bool Muted() const { return m_muted; }
    QSlider* VolumeSlider() const { return m_volume; }
    QToolButton* MuteButton() const { return m_mute; }
    // The frame counter under the status line, refreshed as it runs.
    QLabel* Counter() const { return m_counter; }
    void ShowCounter();
    CClipDigest& Digest() { return *m_digest; }
    // Replaces the "go to time" entry (tests): returns the text or "" (cancelled).
    void SetTimeAsker(std::function<QString(const QString& format)> asker) { m_askTime = std::move(asker); }

    // Replaces the Open dialog (tests): returns the chosen path or "".
    void SetFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }

    // File > Export clip and File > Verification report, on export clips:
    // a save dialog, then the work on a thread of its own behind a progress
    // dialog that can cancel it, then a short message.
    void ExportClipCommand();
    void VerifyReportCommand();
    bool ExportCommandsAllowed() const;
    // The work in progress, null when none.
    CBackgroundJob* Job() const { return m_job.get(); }
    // Replaces the save dialogs (tests): gets the proposed path and the
    // filter, returns the chosen path or "" (cancelled).
    void SetSaveChooser(std::function<QString(const QString& proposed, const QString& filter)> chooser)
    {
        m_chooseSave = std::move(chooser);
    }
    // The export range, as the I and O keys mark it while paused (pictures
    // as the frame-exact navigation counts them; -1: not marked). Escape and
    // a new clip clear the marks.
    void MarkInCommand();
    void MarkOutCommand();
    void ClearMarksCommand();
    int64_t MarkIn() const { return m_markIn; }
    // Sets the export range (a range bookmark's frames), shown as I and O are.
    void SetExportRange(int64_t in, int64_t out);
    int64_t MarkOut() const { return m_markOut; }

    CPlayerCore& Core() { return *m_core; }
    CStaticView* Pane() const { return m_pane; }
    CPictureSlider* Slider() const { return m_slider; }
    CPictureButton* Button(int id) const;
    QAction* Action(int id) const;
    // Print and JPEG Saving may run now (paused on an opened clip).
    bool StillCommandsAllowed() const { return m_core->StillCommandsEnabled(); }
    int DateFormat() const { return m_nDateFormat; }
    std::string LanguagePath() const;

    // CPlayerView
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowRefusal(const std::string& text, const std::string& detail, const std::string& caption) override;
    void ShowTransport(TransportState state) override;
    void ShowSliderPosition(int percent) override;
    void ShowStepSliderPosition(int percent, const std::function<bool()>& take) override;
    void EnableWatermarkCheck(bool enable) override;
    void ShowSearching(bool show) override;
    void ShowPanelFields(const PANEL_UPDATE& update) override;
    void PaneChanged() override;
    void ShowFailedCheck(double position, const std::string& status) override;
    void ShowStatus(const std::string& text) override;
    void ClearCheckMarks() override;
    // The failed frames' marks on the slider and the status line (tests).
    CSliderMarks* FailedMarks() const { return m_failedMarks; }
    CStatusLine* StatusLine() const { return m_status; }
    // The activity scan's strip, keys, region and menu.
    CActivityPanel* Activity() const { return m_activity; }

    // The view of the frame (player_view.cpp): proportions, zoom and pan,
    // display adjustments, full screen (F11, a double click; Escape leaves).
    CViewControl* View() const { return m_view; }
    CAdjustPanel* AdjustPanel() const { return m_adjustPanel; }
    void ToggleFullScreen();
    bool FullScreenView() const { return m_fullScreen; }
    QLabel* ZoomLabel() const { return m_zoomLabel; }
    // Replaces the "as recorded or as shown" question of snapshots and
    // prints (tests): 0 as recorded, 1 as shown, -1 cancel.
    void SetAsShownChooser(std::function<int()> chooser) { m_askAsShown = std::move(chooser); }
    // The words the last "as shown" output carries.
    QString ShownWords() const { return m_shownWords; }
    // The held frame and the panel's texts as the user chose: as recorded,
    // or (when zoomed or adjusted, on request) the frame as shown with the
    // view stated in words under it; false when none or cancelled.
    bool StillInputAsChosen(STILL_INPUT* input, std::vector<uint8_t>* held);

    // What the window did with the evidence, for a case's audit log: the
    // action ("open", "snapshot", "print", "export", "verify"), the clip's
    // absolute path and the file written ("" when none). Window's thread.
    using AuditSink = std::function<void(const std::string& action, const std::string& clip,
                                         const std::string& output)>;
    void SetAuditSink(AuditSink sink) { m_auditSink = std::move(sink); }
    void Audit(const std::string& action, const std::string& output = std::string()) const
    {
        if (m_auditSink && m_core)
            m_auditSink(action, m_core->ClipPath(), output);
    }
    // The held frame as recorded and the panel's texts (the Log panel's
    // bookmarks); false when no frame is held.
    bool RecordedStill(STILL_INPUT* input, std::vector<uint8_t>* held) { return StillInput(input, held); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildView();
    void ApplyViewLanguage();
    bool ViewKey(QKeyEvent* event);
    void ArrangeControls();
    void ShowViewStatus();
    bool ShownStill(STILL_INPUT* input, std::vector<uint8_t>* held);
    QString ViewText(const char* key, const char* def);
    friend class CActivityPanel;
    void BuildControls();
    // The frame counter and the sound controls.
    void BuildDailyControls();
    // The volume and mute to the audio device, the button and tooltips.
    void ApplyVolume();
    // The wheel over the picture or the slider steps frames; true when taken.
    bool WheelStep(QWheelEvent* event);
    // While a file is being written: asks whether to stop it and close;
    // true when nothing is being written or the user agreed.
    bool ConfirmStopJob();
    // At shutdown: the engine, and the threads that read the clip beside it
    // (its hash, its activity scan), so that no file stays open after it.
    void StopClipWork();
    // The remembered language, date order and Verify box; File > Recent.
    void RestoreChoices();
    void ShowRecent();
    // A path that is not there: says so and returns true (nothing is opened).
    bool RefuseMissing(const QString& path);
    // The Open dialog: both kinds of clip first, then each, then all files.
    QString ChooseClip();
    // The frame and speed keys; true when event was one of them.
    bool NavigationKey(QKeyEvent* event);
    // Space: pause while playing, else play.
    void PlayPauseKey();
    void ShowTitle();
    // The file name field: the path's end (the clip's name) when it is too
    // long, the whole path as its tooltip; the name goes into the title.
    void ShowClipName(const QString& text);
    // The frame number in the title while paused on a picture.
    void ShowFrameNumber();
    void BuildMenus();
    void LoadPictures();
    void UpdateMenuEnabling();
    // The held picture and the panel's texts for printing and snapshots;
    // false when no picture is held.
    bool StillInput(STILL_INPUT* input, std::vector<uint8_t>* held);
    // The print dialog and the page; true when it was sent.
    bool PrintStill(const STILL_INPUT& input);
    // Runs fn on the window's thread and returns when it has run (a direct
    // call on the window's thread).
    void OnGui(const std::function<void()>& fn);
    // Runs a window command, or defers it while another one (or a notice)
    // is in progress: commands never nest.
    void RunCommand(std::function<void()> fn);
    QLabel* Label(int id) const;
    // Marks the in- or out-point at the picture on screen; refuses (with a
    // message) an out-point before the in-point.
    void Mark(bool in);
    // The marks line under the panel, in the current language.
    void ShowMarks();
    // A menu item's text without its mnemonic and trailing dots, as a caption.
    QString MenuCaption(const char* key, const char* def);
    QString Text(const char* section, const char* key, const char* def);
    void Notice(bool error, const QString& text);
    // The save dialog (or the test's chooser): an absolute path ending in one
    // of extensions (the first added when it has none), "" when cancelled.
    QString ChooseSavePath(const QString& caption, const QString& proposed, const QString& filter,
                           const QStringList& extensions);
    // For the export commands: the open export clip, the caption of the
    // menu item and the output path chosen beside the clip (its name with
    // tail); false when the command may not run or the choice was cancelled.
    bool ChooseOutput(const char* menuKey, const char* menuDef, const char* tail, const QString& filter,
                      const QStringList& extensions, std::string* clip, QString* caption, QString* path);
    // The work on its own thread behind a progress dialog naming path;
    // finished runs on the window's thread after it.
    void StartJob(const QString& caption, const QString& label, const QString& path,
                  std::function<void(const std::atomic<bool>&, const std::function<void(double)>&)> work,
                  std::function<void()> finished);
    void FinishExport(const std::string& path, const CLIP_EXPORT_RESULT& result, const GRID_OFFSET& offset);
    // The grid's offset for the clip open, none for another clip.
    GRID_OFFSET GridOffsetHere() const;
    std::string Resource(const std::string& name) const;

    std::string m_programFolder;
    mutable std::mutex m_iniMutex;
    CIniFile m_ini;
    std::unique_ptr<CAudioSink> m_audio;
    std::pair<std::string, GRID_OFFSET> m_gridOffset;  // the clip and its offset
    std::unique_ptr<CPlayerCore> m_core;

    CGuiCallQueue* m_calls = nullptr;
    QWidget* m_client = nullptr;
    CStaticView* m_pane = nullptr;
    CPictureSlider* m_slider = nullptr;
    std::map<int, CPictureButton*> m_buttons;
    std::map<int, QLabel*> m_labels;
    std::map<int, QAction*> m_actions;
    QCheckBox* m_watermark = nullptr;
    QComboBox* m_dateOrder = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_langMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    CSearchingDialog* m_searching = nullptr;

    std::function<QString()> m_chooseFile;
    std::function<QString(const QString&, const QString&)> m_chooseSave;
    std::unique_ptr<CBackgroundJob> m_job;
    QLabel* m_marks = nullptr;
    CSliderMarks* m_failedMarks = nullptr;
    CStatusLine* m_status = nullptr;
    int64_t m_markIn = -1, m_markOut = -1;
    std::function<QString(const QString&)> m_askTime;
    int m_speedQuarters = 4;
    int64_t m_titleFrame = -1;  // the frame number in the title, -1 for none
    QString m_clipName;          // the clip's file name in the title, "" for none
    bool m_frameRetryPending = false;
    int m_frameRetries = 0;
    int m_nDateFormat = 0;
    int m_commandDepth = 0;
    int m_noticeDepth = 0;
    bool m_shutDown = false;
    std::atomic<bool> m_paneUpdatePending{false};
    PANEL_TEXTS m_panelTexts;

    QLabel* m_counter = nullptr;
    QTimer* m_counterTimer = nullptr;
    QToolButton* m_mute = nullptr;
    QSlider* m_volume = nullptr;
    int m_volumePercent = 100;
    bool m_muted = false;
    int m_wheelRest = 0;  // eighths of a degree not yet stepped
    std::string m_counterLanguage;     // the language file of the texts below
    QString m_frameFormat, m_speedFormat;
    std::shared_ptr<CClipDigest> m_digest;
    CViewControl* m_view = nullptr;
    CAdjustPanel* m_adjustPanel = nullptr;
    QMenu* m_viewMenu = nullptr;
    QLabel* m_zoomLabel = nullptr;
    std::map<std::string, QAction*> m_viewActions;
    std::vector<std::pair<QWidget*, QRect>> m_placed;  // the controls' places at the least size
    std::vector<QWidget*> m_hiddenForFull;
    bool m_fullScreen = false;
    bool m_wasMaximized = false;
    QSize m_leastClient;  // the client's least size, kept while full screen
    std::function<int()> m_askAsShown;
    QString m_shownWords;
    CActivityPanel* m_activity = nullptr;  // a child of the window
    AuditSink m_auditSink;
};
