// CPlayerView: what only a user interface can do for the player: texts of
// the language file, message boxes, the transport buttons, the slider, the
// check box, the information panel and showing the pane. The Qt dialog, the
// headless tool and the tests implement it; CPlayerCore calls it from the
// playback thread and the clock thread.
#pragma once

#include <functional>
#include <string>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/frame_header.h"
#include "app/info/clip_info_panel.h"

enum class TransportState { Playing, Paused, Stopped };

class CPlayerView {
public:
    virtual ~CPlayerView() = default;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& def) = 0;
    // A message box with an OK button; returns when the user closed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // A refused file: text, and the reader's reason (English, "" for none)
    // where the view has room for it.
    virtual void ShowRefusal(const std::string& text, const std::string& detail, const std::string& caption)
    {
        (void)detail;
        ShowMessage(text, caption);
    }
    virtual void ShowTransport(TransportState state) {}
    virtual void ShowSliderPosition(int percent) {}
    // A playback step's position: shown only if take() agrees, called
    // where the slider is moved (a Stop, First or End may come in between).
    virtual void ShowStepSliderPosition(int percent, const std::function<bool()>& take)
    {
        if (take())
            ShowSliderPosition(percent);
    }
    virtual void EnableWatermarkCheck(bool enable) {}
    virtual void ShowSearching(bool show) {}
    // Writes the information panel's fields marked in update.changed with
    // update's texts, in the order camera, mode, standard, file name, time.
    // Called only when some field changed.
    virtual void ShowPanelFields(const PANEL_UPDATE& update) {}
    // The raw facts behind the panel, each after ShowPanelFields has been
    // given its texts: a view that draws the panel needs none of them.
    // The clip's path (empty: a refused file).
    virtual void ShowFileName(const std::string& path) {}
    // The frame on screen: recording time, camera, mode, standard.
    virtual void ShowFrameInfo(const FRAME_HEADER& header) {}
    // The frame on screen of an AVI clip, from its information block.
    virtual void ShowAviFrameInfo(const AVI_FRAME_INFO& info) {}
    // Forget the information panel's shown texts, so that the next update
    // writes every field (a new clip is being opened).
    virtual void BlankClipInfo() {}
    // A frame failed the watermark check: a mark on the slider at position
    // (0..1 of its range; negative: none) and the status line's text ("":
    // left as it is).
    virtual void ShowFailedCheck(double position, const std::string& status) {}
    // The status line under the panel ("": cleared).
    virtual void ShowStatus(const std::string& text) {}
    // A new clip: no failed marks, no status line.
    virtual void ClearCheckMarks() {}
    // The pane image changed. Must not block: the playback step calls it
    // after every frame, and may hold the file lock.
    virtual void PaneChanged() {}
};
