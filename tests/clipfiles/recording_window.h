// A window that records the notices the engine shows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/playback/player_window.h"

class RecordingWindow : public CPlayerWindow {
public:
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string&) override
    {
        return section + "/" + key;
    }
    void ShowPlaybackNotice(const std::string& text, int code) override
    {
        notices.emplace_back(text, code);
    }
    bool SawInvalid() const
    {
        for (const auto& n : notices) {
            if (n.first == "MESSAGE/INVALIDE" && n.second == NOTICE_STOP)
                return true;
        }
        return false;
    }

    std::vector<std::pair<std::string, int>> notices;
};
