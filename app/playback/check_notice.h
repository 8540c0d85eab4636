// The texts of a failed or missing watermark check: the notice naming the
// frame and its recording time, and the status line of the frames a failure
// keeps off the screen. Built below the window, in the chosen language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What a failed check names: the video frame (0-based, the one numbering)
// and its recording time (seconds since 1970 UTC; hasTime false: unknown).
struct FAILED_CHECK {
    int64_t frame = -1;  // -1: not known
    int64_t time = 0;
    bool hasTime = false;
    // The last frame kept off the screen because of it (-1: none).
    int64_t hiddenUntil = -1;
};

using TextLookupFn = std::function<std::string(const std::string&, const std::string&, const std::string&)>;

// "%1" replaced by one, "%2" by two, "%3" by three.
std::string FillText(std::string text, const std::string& one, const std::string& two = {},
                     const std::string& three = {});
// The notice: the language's watermark notice, then the frame and its time.
std::string FailedCheckNotice(const TextLookupFn& lookup, const FAILED_CHECK& failed, int dateOrder);
// The status line of the frames not shown, "" when none are hidden.
std::string HiddenFramesStatus(const TextLookupFn& lookup, const FAILED_CHECK& failed);
// The status line of a clip whose frames carry no check values.
std::string UncheckedFramesStatus(const TextLookupFn& lookup, int64_t frames);
