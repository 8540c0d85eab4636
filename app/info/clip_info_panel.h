// CClipInfoPanel: the clip information panel without widgets. It builds the
// five texts (file name, standard, recording time, mode, camera) from a frame
// and keeps the text each field shows, so that a window writes only the
// fields whose text changed. The window, the snapshot dialog, printing and
// the headless tool share it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/frame_header.h"
#include "app/info/panel_time.h"

// The panel's fields, as bits of PANEL_UPDATE::changed.
enum : unsigned {
    PANEL_CAMERA = 1u << 0,
    PANEL_MODE = 1u << 1,
    PANEL_STANDARD = 1u << 2,
    PANEL_FILE_NAME = 1u << 3,
    PANEL_TIME = 1u << 4,
    PANEL_ALL = (1u << 5) - 1,
};

struct PANEL_TEXTS {
    std::string fileName;
    std::string standard;
    std::string time;
    std::string mode;
    std::string camera;
};

// What a refresh asks the window to write: the fields in changed, with the
// texts of texts, in the order camera, mode, standard, file name, time.
struct PANEL_UPDATE {
    unsigned changed = 0;
    PANEL_TEXTS texts;

    bool Changed(unsigned field) const { return (changed & field) != 0; }
};

class CClipInfoPanel {
public:
    // The language lookup (section, key, default) for the mode names.
    using TextLookup = std::function<std::string(const std::string&, const std::string&, const std::string&)>;

    explicit CClipInfoPanel(TextLookup lookup = {});

    // Called by the window thread when a path is requested for opening: the
    // cached texts are blanked, so the next refresh writes all five fields.
    void OnOpen(const std::string& openPath);
    // The clip's path and IP camera (0 or outside 1..8: none), as the open
    // found them; used by the refreshes that follow.
    void SetClip(const std::string& clipPath, int ipCamera);
    // Date order of the time text (DATE_ORDER_DMY or DATE_ORDER_MDY): the
    // time field of the frame on screen is rewritten at once (the update
    // says so), later refreshes follow.
    PANEL_UPDATE SetDateFormat(int dateFormat);
    int DateFormat() const;

    // Refresh from an export video record's header. The header's standard
    // byte is rewritten from the picture size first (sizes of the table win).
    PANEL_UPDATE FromFrameHeader(FRAME_HEADER& header);
    // Refresh from an AVI frame's information block.
    PANEL_UPDATE FromAviInfo(const AVI_FRAME_INFO& info);
    // The file name, and empty texts in the other four fields; every field is
    // written. The caches follow, so the next frame with information writes
    // its texts again.
    PANEL_UPDATE ShowFileName();
    // No picture on screen (stopped): the time field is emptied; the next
    // frame writes its time again.
    PANEL_UPDATE ClearTime();
    // After a language change: the mode field in the new language, when a
    // frame has shown a mode (nothing otherwise).
    PANEL_UPDATE RelabelMode();

    // " " + the language text of a recording mode (a missing key gives " ").
    std::string RecordingModeText(uint32_t mode) const;

    // The texts the fields show now, for the snapshot dialog and printing.
    PANEL_TEXTS Texts() const;
    int IpCamera() const;
    uint32_t RecordingMode() const;

private:
    struct FRAME_FACTS {
        int64_t time;
        int64_t camera;
        uint32_t mode;
        const char* standard;
    };
    PANEL_UPDATE Refresh(const FRAME_FACTS& facts);
    // Writes the texts of update that differ from the caches into them and
    // marks those fields; all five when force is set.
    void Apply(PANEL_UPDATE* update, bool force);

    TextLookup m_lookup;
    // Guards everything below: the playback thread refreshes, the window
    // thread opens, relabels, switches the date order and reads the texts.
    mutable std::mutex m_mutex;
    std::string m_strClipPath;
    std::string m_strOpenPath;  // the file-name field's cache
    std::string m_strFormatText;
    std::string m_strTimeText;
    std::string m_strModeText;
    std::string m_strCameraText;
    uint32_t m_nRecordingMode = 0;
    int m_nDateFormat = DATE_ORDER_DMY;
    int m_nIpCamera = 0;
    int64_t m_nShownTime = 0;  // the recording time behind m_strTimeText
    bool m_bHasTime = false;
};

// The language key of a recording mode in section "MODE".
const char* RecordingModeKey(uint32_t mode);
// The standard text of a frame header's standard byte.
const char* StandardText(uint8_t standard);
// Rewrites the header's standard byte from its picture size: NTSC sizes give
// 0, PAL sizes 1, sizes outside the table leave it alone.
void ApplyStandardFromSize(FRAME_HEADER& header);
