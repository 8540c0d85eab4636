// CCliWindow: the window interface for the headless tool. Notices are
// recorded, not shown; the commands print their own messages.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/playback/player_window.h"

class CCliWindow : public CPlayerWindow {
public:
    std::string GetString(const std::string&, const std::string& key, const std::string&) override
    {
        return key;
    }
    void ShowPlaybackNotice(const std::string& text, int code) override
    {
        notices.emplace_back(text, code);
    }

    std::vector<std::pair<std::string, int>> notices;
};
