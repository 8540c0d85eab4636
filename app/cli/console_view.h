// CConsoleView: the player's view on a terminal. Notices go to stderr and
// return at once (no one waits at a message box); a one-line status with the
// position and the information panel's time, camera and mode is kept up to
// date on a terminal. Texts come from the language file when one is given.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "app/playback/player_view.h"
#include "platform/ini_file.h"

class CConsoleView : public CPlayerView {
public:
    // languageFile: an INI file of texts (empty: built-in English notices).
    explicit CConsoleView(bool statusLine, const std::string& languageFile = "");
    ~CConsoleView() override;

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowTransport(TransportState state) override;
    void ShowSliderPosition(int percent) override;
    void ShowPanelFields(const PANEL_UPDATE& update) override;
    void PaneChanged() override;

    // Called on every pane change, from the thread that changed it. Set
    // before the player starts.
    void SetPaneHook(std::function<void()> hook) { m_paneHook = std::move(hook); }

    // Ends the status line, so that later output starts on a line of its own.
    void EndStatus();

    bool SawInvalid() const { return m_invalid.load(); }
    bool SawWatermark() const { return m_watermark.load(); }

private:
    void DrawStatus();

    bool m_statusLine;
    std::mutex m_mutex;
    std::atomic<bool> m_invalid{false}, m_watermark{false};
    int m_percent = 0;
    CIniFile m_language;
    std::string m_time, m_camera, m_mode;  // the panel's texts, leading blank and all
    bool m_drawn = false;
    std::function<void()> m_paneHook;
};
