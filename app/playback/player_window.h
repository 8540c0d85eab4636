// CPlayerWindow: what the playback engine sees of the main window. The Qt
// dialog, the headless tool and the tests each implement it. Fields that
// several threads touch are atomics or guarded by the window's own mutex.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/frame_header.h"
#include "app/clipfiles/record_sink.h"
#include "app/playback/check_notice.h"

// ShowPlaybackNotice codes.
enum : int {
    NOTICE_PAUSE = 3,  // pause playback, keep the picture
    NOTICE_STOP = 4,   // stop playback, drop the picture
};

class CPlayerWindow : public CClipReport {
public:

    // Text of the chosen language file, or def when the key is missing.
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& def) = 0;

    // Shows a notice and, for codes 3 and 4, pauses or stops playback.
    // Returns when the user has seen it (the calling thread waits).
    virtual void ShowPlaybackNotice(const std::string& text, int code) = 0;

    // Moves the position slider to the record index (percent of the total).
    virtual void SetPlaybackPosition(int index) {}
    virtual void EnableWatermarkCheck(bool enable) {}
    virtual void ShowSearching(bool show) {}
    // Shows the clip's file name (empty: blanks the information panel).
    virtual void ShowFileName() {}
    // Shows the time, camera and mode of the frame on screen; rewrites the
    // header's standard byte from the picture size.
    virtual void UpdateClipInfoFromRecord(FRAME_HEADER& header) {}
    // The same from an AVI frame's information block.
    virtual void UpdateClipInfo(const AVI_FRAME_INFO& info) {}
    // A frame failed the watermark check: pauses and tells the user which
    // (the notice of code 3). position: where the slider stands at it (the
    // index SetPlaybackPosition takes).
    virtual void ReportFailedCheck(const FAILED_CHECK& failed, int position)
    {
        ShowPlaybackNotice(GetString("MESSAGE", "WATERMARK", ""), NOTICE_PAUSE);
    }
    // With the check on: the clip's frames carry no check values (frames:
    // how many the clip has). Said once per clip.
    virtual void ReportUncheckedClip(int64_t frames) {}
    // The clip ends inside a frame header (bytes: the cut header's part).
    // Said once per clip, when playback reaches it.
    virtual void ReportCutHeader(size_t bytes) {}
    // "Go to time" asked for a time outside the clip's first..last (seconds
    // since 1970 UTC): nothing was done, the user is told.
    virtual void ReportTimeOutside(uint32_t first, uint32_t last) {}
    // Paints the idle picture into the video pane.
    virtual void PaintIdlePicture() {}
    // The pane image changed outside the end of a clock step: the first
    // picture of a clip shown before the audio settles, or frame stepping.
    virtual void PaneChanged() {}

    // Clip-level results of an open; written by the playback thread.
    std::atomic<int> m_nTotalFrames{0};
    std::atomic<int> m_nIpCamera{0};
    std::atomic<int> m_bClipOpened{0};
    std::atomic<int> m_bRenderFallback{0};

    // Set by the clock callback around each playback step; the frame queue's
    // flush waits for it to be 0. A step is marked as started only under the
    // gate, so that a flush can test the flag and drop records atomically.
    std::atomic<int> m_nStepInProgress{0};
    std::mutex m_stepGate;

    void SetOpenPath(const std::string& path) { Set(m_strOpenPath, path); }
    std::string OpenPath() const { return Get(m_strOpenPath); }
    void SetClipPath(const std::string& path) { Set(m_strClipPath, path); }
    std::string ClipPath() const { return Get(m_strClipPath); }
    void SetBankName(const std::string& name) { Set(m_strBankName, name); }
    std::string BankName() const { return Get(m_strBankName); }

    // Reports an unreadable clip: "INVALIDE" with the stop action; a window
    // that can show the reader's reason under it overrides this.
    void ReportInvalidFile(const std::string& detail) override
    {
        (void)detail;
        ShowPlaybackNotice(GetString("MESSAGE", "INVALIDE", ""), NOTICE_STOP);
    }
    void ClearClipTotal() override { m_nTotalFrames = 0; }
    void SetClipFacts(int totalRecords, int ipCamera, const std::string& bankName,
                      const std::string& path) override
    {
        m_nTotalFrames = totalRecords;
        m_nIpCamera = ipCamera;
        SetBankName(bankName);
        SetClipPath(path);
    }

private:
    void Set(std::string& field, const std::string& value)
    {
        std::lock_guard<std::mutex> lk(m_textMutex);
        field = value;
    }
    std::string Get(const std::string& field) const
    {
        std::lock_guard<std::mutex> lk(m_textMutex);
        return field;
    }

    mutable std::mutex m_textMutex;
    std::string m_strOpenPath;
    std::string m_strClipPath;
    std::string m_strBankName;
};
