// Texts of the watermark check's notice and status line.
#include "app/playback/check_notice.h"

#include "app/info/panel_time.h"

std::string FillText(std::string text, const std::string& one, const std::string& two,
                     const std::string& three)
{
    const std::pair<const char*, const std::string*> fields[] = {{"%1", &one}, {"%2", &two}, {"%3", &three}};
    for (const auto& [mark, value] : fields) {
        // Each mark is replaced everywhere. The search resumes past the inserted text, so a value
        // containing its own mark is not expanded again; for example "Frame %1" with one = "7"
        // gives "Frame 7".
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value->size()))
            text.replace(at, 2, *value);
    }
    return text;
}

std::string FailedCheckNotice(const TextLookupFn& lookup, const FAILED_CHECK& failed, int dateOrder)
{
    std::string text = lookup("MESSAGE", "WATERMARK", "");
    // With the frame unknown, the notice is the language text alone, without a frame line.
    if (failed.frame < 0)
        return text;
    // FormatRecordingTime leads with the panel's blank.
    const std::string when = failed.hasTime ? FormatRecordingTime(failed.time, dateOrder).substr(1) : "?";
    // A time that cannot be represented still gives the zero text from FormatRecordingTime, not
    // "?".
    return text + "\n\n" +
           FillText(lookup("MESSAGE", "FAILEDFRAME", "Frame %1, recorded %2"), std::to_string(failed.frame), when);
}

std::string HiddenFramesStatus(const TextLookupFn& lookup, const FAILED_CHECK& failed)
{
    // A hiddenUntil of -1, or any value below the failed frame, means no frames are hidden.
    if (failed.frame < 0 || failed.hiddenUntil < failed.frame)
        return {};
    return FillText(lookup("MESSAGE", "HIDDENFRAMES", "Frames %1 to %2 are not shown: frame %1 failed the watermark check."),
                    std::to_string(failed.frame), std::to_string(failed.hiddenUntil));
}

std::string UncheckedFramesStatus(const TextLookupFn& lookup, int64_t frames)
{
    // The count fills %1; %2 and %3 become empty.
    return FillText(lookup("MESSAGE", "UNCHECKED", "Frames not checked: %1 (the clip carries no watermark values)."),
                    std::to_string(frames));
}
