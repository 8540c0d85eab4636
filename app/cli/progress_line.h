// The headless tool's one progress line on stderr: drawn only on a
// terminal, at most four times a second, and cleared before any message.
// A clip set puts its bar in front; a large clip adds how far it has read.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

class CProgressLine {
public:
    // The line of the process.
    static CProgressLine& Get();

    // Text shown in front of every update ("[####......]  3/40 "); empty for none.
    void SetPrefix(const std::string& prefix);
    // Shows prefix + text when the last drawing is old enough.
    void Update(const std::string& text);
    // Removes the line (before a message or at the end).
    void Clear();
    bool Enabled() const { return m_enabled; }

private:
    CProgressLine();
    void Draw(const std::string& text);

    std::mutex m_mutex;
    bool m_enabled;
    bool m_shown = false;
    size_t m_width = 0;
    std::string m_prefix;
    std::chrono::steady_clock::time_point m_last;
};

// Prints "quorvex-cli: <subject>: <text>" on stderr after clearing the
// progress line; subject may be empty.
void CliMessage(const std::string& subject, const std::string& text);
// Prints a line as it stands on stderr after clearing the progress line.
void CliLine(const std::string& line);

// How far a large clip has been read ("  12.5% of 1024 MiB"), on the line;
// the clip walker's read-progress hook.
void ShowClipRead(uint64_t done, uint64_t total);
