// CProgressLine.
#include "app/cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

CProgressLine& CProgressLine::Get()
{
    static CProgressLine line;
    return line;
}

CProgressLine::CProgressLine() : m_enabled(isatty(STDERR_FILENO) != 0) {}

void CProgressLine::SetPrefix(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_prefix = prefix;
    if (m_enabled)
        Draw("");
}

void CProgressLine::Update(const std::string& text)
{
    if (!m_enabled)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_shown && now - m_last < std::chrono::milliseconds(250))
        return;
    m_last = now;
    Draw(text);
}

void CProgressLine::Draw(const std::string& text)
{
    const std::string line = m_prefix + text;
    if (line.empty() && !m_shown)
        return;
    // Pad over what the previous drawing left.
    std::fprintf(stderr, "\r%s%*s", line.c_str(), int(m_width > line.size() ? m_width - line.size() : 0), "");
    std::fflush(stderr);
    m_width = line.size();
    m_shown = true;
}

void CProgressLine::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_shown)
        return;
    std::fprintf(stderr, "\r%*s\r", int(m_width), "");
    std::fflush(stderr);
    m_shown = false;
    m_width = 0;
}

void CliMessage(const std::string& subject, const std::string& text)
{
    CliLine("quorvex-cli: " + (subject.empty() ? text : subject + ": " + text));
}

void CliLine(const std::string& line)
{
    CProgressLine::Get().Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
}

void ShowClipRead(uint64_t done, uint64_t total)
{
    if (!CProgressLine::Get().Enabled())
        return;
    char text[48];
    std::snprintf(text, sizeof text, "%5.1f%% of %llu MiB", 100.0 * double(done) / double(total),
                  (unsigned long long)(total >> 20));
    CProgressLine::Get().Update(text);
}
