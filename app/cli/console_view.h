// CConsoleView: the player's view on a terminal. Notices go to stderr and
// return at once (no one waits at a message box); a one-line status with the
// position and the recording time is kept up to date on a terminal.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/playback/player_view.h"

class CConsoleView : public CPlayerView {
public:
    explicit CConsoleView(bool statusLine);
    ~CConsoleView() override;

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowTransport(TransportState state) override;
    void ShowSliderPosition(int percent) override;
    void ShowFrameInfo(const FRAME_HEADER& header) override;

    bool SawInvalid() const { return m_invalid.load(); }
    bool SawWatermark() const { return m_watermark.load(); }

private:
    void DrawStatus();

    bool m_statusLine;
    std::mutex m_mutex;
    std::atomic<bool> m_invalid{false}, m_watermark{false};
    int m_percent = 0;
    std::string m_time;
    uint32_t m_camera = 0, m_mode = 0;
    bool m_drawn = false;
};
