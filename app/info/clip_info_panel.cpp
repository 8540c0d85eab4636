// CClipInfoPanel: the texts of the information panel and their caches.
#include "app/info/clip_info_panel.h"

#include <cstdio>

namespace {

std::string CameraText(int ipCamera, int64_t frameCamera)
{
    char buf[32];
    // The unsigned subtraction accepts only 1..8. For example, 3 gives 2 < 8, so the text is " IP
    // 3". Both 0 and negative values wrap to large numbers, so 0 gives 4294967295 and falls
    // through to the frame's camera, shown one-based (camera 0 gives " 1").
    if (static_cast<unsigned>(ipCamera) - 1u < 8u)
        std::snprintf(buf, sizeof buf, " IP %d", ipCamera);
    else
        std::snprintf(buf, sizeof buf, " %lld", static_cast<long long>(frameCamera + 1));
    return buf;
}

}  // namespace

const char* RecordingModeKey(uint32_t mode)
{
    static const char* const kKeys[] = {"NORMAL", "SENSOR", "MOTION", "WATCH", "SEN_MO", "NOR_EVE", "OUTMODE", "ATMPOS"};
    // Modes 1 to 8 index kKeys directly (5 gives "SEN_MO"); 0 and anything above 8 give "UNKNOWN".
    return mode >= 1 && mode <= 8 ? kKeys[mode - 1] : "UNKNOWN";
}

const char* StandardText(uint8_t standard)
{
    return standard == STANDARD_NTSC ? " NTSC" : standard == STANDARD_PAL ? " PAL" : " Unknown Type";
}

void ApplyStandardFromSize(FRAME_HEADER& header)
{
    const uint32_t code = ClassifyResolution(header.width, header.height);
    // The NTSC bit is tested first, so a code carrying both bits counts as NTSC.
    if (code & RESOLUTION_NTSC)
        header.standard = STANDARD_NTSC;
    else if (code & RESOLUTION_PAL)
        header.standard = STANDARD_PAL;
}

CClipInfoPanel::CClipInfoPanel(TextLookup lookup) : m_lookup(std::move(lookup)) {}

void CClipInfoPanel::OnOpen(const std::string& openPath)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_strOpenPath = openPath;
    m_strTimeText.clear();
    m_strCameraText.clear();
    m_strModeText.clear();
    m_strFormatText.clear();
    // With no time shown, SetDateFormat only stores the new order until the next frame refresh.
    m_bHasTime = false;
}

void CClipInfoPanel::SetClip(const std::string& clipPath, int ipCamera)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_strClipPath = clipPath;
    m_nIpCamera = ipCamera;
}

PANEL_UPDATE CClipInfoPanel::SetDateFormat(int dateFormat)
{
    PANEL_UPDATE u;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_nDateFormat = dateFormat;
    // The order is stored even when nothing is shown; the time field is rewritten only while a
    // frame's time is on screen, so after OnOpen or ClearTime the update stays empty.
    if (m_bHasTime && !m_strTimeText.empty()) {
        m_strTimeText = FormatRecordingTime(m_nShownTime, dateFormat);
        u.texts.time = m_strTimeText;
        u.changed = PANEL_TIME;
    }
    return u;
}

int CClipInfoPanel::DateFormat() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_nDateFormat;
}

PANEL_UPDATE CClipInfoPanel::FromFrameHeader(FRAME_HEADER& header)
{
    ApplyStandardFromSize(header);
    // The standard byte must be rewritten before StandardText reads it.
    return Refresh({header.time, header.camera, header.mode, StandardText(header.standard)});
}

PANEL_UPDATE CClipInfoPanel::FromAviInfo(const AVI_FRAME_INFO& info)
{
    // AVI frames have no unknown standard: without the PAL flag the text is NTSC.
    return Refresh({info.time, info.camera, info.mode, (info.flags & AVI_INFO_PAL) ? " PAL" : " NTSC"});
}

PANEL_UPDATE CClipInfoPanel::Refresh(const FRAME_FACTS& facts)
{
    // The language lookup reads a file: done before the lock is taken.
    PANEL_UPDATE u;
    u.texts.mode = RecordingModeText(facts.mode);
    u.texts.standard = facts.standard;
    // The time is formatted under the lock, so that a change of the date
    // order is never overtaken by a text in the old order.
    std::lock_guard<std::mutex> lk(m_mutex);
    u.texts.fileName = " " + m_strClipPath;
    // The IP camera comes from SetClip, read under the lock, and wins over the frame's camera
    // number.
    u.texts.camera = CameraText(m_nIpCamera, facts.camera);
    u.texts.time = FormatRecordingTime(facts.time, m_nDateFormat);
    // Kept so that SetDateFormat can reformat this same time in the new order.
    m_nShownTime = facts.time;
    m_bHasTime = true;
    // RelabelMode treats 0 as no mode shown, so a frame with mode 0 disables relabelling.
    m_nRecordingMode = facts.mode;
    // Without force, only the fields whose text differs from the cache are marked, so consecutive
    // frames of the same second leave the time field unmarked.
    Apply(&u, false);
    return u;
}

PANEL_UPDATE CClipInfoPanel::ShowFileName()
{
    PANEL_UPDATE u;
    std::lock_guard<std::mutex> lk(m_mutex);
    u.texts.fileName = " " + m_strClipPath;
    // The other four texts in u are empty, so forcing blanks their caches, and the next frame with
    // information differs and is written in full.
    Apply(&u, true);
    return u;
}

PANEL_UPDATE CClipInfoPanel::ClearTime()
{
    PANEL_UPDATE u;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_bHasTime = false;
    // The changed bit is set only when a time was actually on screen.
    if (!m_strTimeText.empty()) {
        m_strTimeText.clear();
        u.changed = PANEL_TIME;
    }
    return u;
}

PANEL_UPDATE CClipInfoPanel::RelabelMode()
{
    PANEL_UPDATE u;
    const uint32_t mode = RecordingMode();
    if (mode == 0)
        return u;
    // The mode is read and the cache written under two separate locks; the language lookup runs
    // between them, outside the lock.
    u.texts.mode = RecordingModeText(mode);
    std::lock_guard<std::mutex> lk(m_mutex);
    m_strModeText = u.texts.mode;
    u.changed = PANEL_MODE;
    return u;
}

void CClipInfoPanel::Apply(PANEL_UPDATE* u, bool force)
{
    auto take = [&](std::string& cache, const std::string& text, unsigned field) {
        if (force || cache != text) {
            cache = text;
            u->changed |= field;
        }
    };
    take(m_strCameraText, u->texts.camera, PANEL_CAMERA);
    take(m_strModeText, u->texts.mode, PANEL_MODE);
    take(m_strFormatText, u->texts.standard, PANEL_STANDARD);
    // The file-name cache is m_strOpenPath, which OnOpen set to the bare open path, so it usually
    // differs from " " + clip path on the first refresh.
    take(m_strOpenPath, u->texts.fileName, PANEL_FILE_NAME);
    take(m_strTimeText, u->texts.time, PANEL_TIME);
}

std::string CClipInfoPanel::RecordingModeText(uint32_t mode) const
{
    std::string text = " ";
    // Without a lookup, or with a missing key and the empty default, the text is just " ".
    if (m_lookup)
        text += m_lookup("MODE", RecordingModeKey(mode), "");
    return text;
}

PANEL_TEXTS CClipInfoPanel::Texts() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // The braces follow the order of PANEL_TEXTS' fields: file name, standard, time, mode, camera.
    return {m_strOpenPath, m_strFormatText, m_strTimeText, m_strModeText, m_strCameraText};
}

int CClipInfoPanel::IpCamera() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_nIpCamera;
}

uint32_t CClipInfoPanel::RecordingMode() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_nRecordingMode;
}
