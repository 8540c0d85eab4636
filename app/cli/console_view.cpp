// CConsoleView.
#include "app/cli/console_view.h"

#include <cstdio>

namespace {

// The texts of the notices the engine can show, when no language file is
// loaded.
struct KNOWN_TEXT {
    const char* section;
    const char* key;
    const char* text;
};
const KNOWN_TEXT kTexts[] = {
    {"MESSAGE", "INVALIDE", "The file is not a valid clip or cannot be read."},
    {"MESSAGE", "WATERMARK", "A frame failed its watermark check."},
    {"MESSAGE", "INFO", "Information"},
};

}  // namespace

CConsoleView::CConsoleView(bool statusLine, const std::string& languageFile) : m_statusLine(statusLine)
{
    m_language.SetPath(languageFile);
}

CConsoleView::~CConsoleView() { EndStatus(); }

void CConsoleView::EndStatus()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_drawn)
        std::fputc('\n', stderr);
    m_drawn = false;
}

std::string CConsoleView::GetString(const std::string& section, const std::string& key,
                                    const std::string& def)
{
    const std::string text = m_language.GetString(section, key, "");
    if (!text.empty())
        return text;
    for (const KNOWN_TEXT& t : kTexts) {
        if (section == t.section && key == t.key)
            return t.text;
    }
    return def;
}

void CConsoleView::ShowMessage(const std::string& text, const std::string&)
{
    if (text == GetString("MESSAGE", "INVALIDE", ""))
        m_invalid = true;
    // The notice names the frame on the lines after the text.
    const std::string watermark = GetString("MESSAGE", "WATERMARK", "");
    if (text == watermark || text.rfind(watermark + "\n", 0) == 0)
        m_watermark = true;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_drawn) {
        std::fputc('\n', stderr);
        m_drawn = false;
    }
    std::fprintf(stderr, "quorvex-cli: %s\n", text.c_str());
}

void CConsoleView::ShowTransport(TransportState) {}

void CConsoleView::ShowSliderPosition(int percent)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_percent = percent;
    DrawStatus();
}

void CConsoleView::ShowPanelFields(const PANEL_UPDATE& update)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (update.Changed(PANEL_TIME))
        m_time = update.texts.time;
    if (update.Changed(PANEL_CAMERA))
        m_camera = update.texts.camera;
    if (update.Changed(PANEL_MODE))
        m_mode = update.texts.mode;
    DrawStatus();
}

void CConsoleView::DrawStatus()
{
    if (!m_statusLine)
        return;
    char bar[21];
    const int filled = m_percent / 5;
    for (int i = 0; i < 20; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[20] = 0;
    // The panel's texts begin with a blank; an empty one leaves its part out.
    const std::string camera = m_camera.empty() ? "" : "  camera" + m_camera;
    std::fprintf(stderr, "\r[%s] %3d%% %s%s %s\x1b[K", bar, m_percent, m_time.c_str(), camera.c_str(),
                 m_mode.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void CConsoleView::PaneChanged()
{
    if (m_paneHook)
        m_paneHook();
}
