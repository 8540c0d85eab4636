// CConsoleView.
#include "app/cli/console_view.h"

#include <cstdio>
#include <ctime>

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

CConsoleView::CConsoleView(bool statusLine) : m_statusLine(statusLine) {}

CConsoleView::~CConsoleView()
{
    if (m_drawn)
        std::fputc('\n', stderr);
}

std::string CConsoleView::GetString(const std::string& section, const std::string& key,
                                    const std::string& def)
{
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
    if (text == GetString("MESSAGE", "WATERMARK", ""))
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

void CConsoleView::ShowFrameInfo(const FRAME_HEADER& header)
{
    const time_t t = time_t(header.time);
    struct tm tm {};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
    std::lock_guard<std::mutex> lk(m_mutex);
    m_time = buf;
    m_camera = header.camera;
    m_mode = header.mode;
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
    std::fprintf(stderr, "\r[%s] %3d%%  %s  camera %u  mode %u ", bar, m_percent,
                 m_time.c_str(), m_camera + 1, m_mode);
    std::fflush(stderr);
    m_drawn = true;
}
