// RepairStamps.
#include "app/export/export_times.h"

STAMP_REPAIRS RepairStamps(std::vector<int64_t>& ms, int intervalMs)
{
    // An interval below 1 ms falls back to 40.
    const int64_t interval = intervalMs >= 1 ? intervalMs : 40;
    STAMP_REPAIRS r;
    // The step is measured between the raw stamps, not the repaired ones. Raw 0, 40, 20000, 20040
    // become 0, 40, 80, 120: the 19960 ms leap is replaced by 40, and the next 40 ms step is kept.
    int64_t previousRaw = ms.empty() ? 0 : ms[0];
    for (size_t i = 1; i < ms.size(); ++i) {
        const int64_t raw = ms[i];
        // The step on the recorder's clock, from the previous stamp as read.
        const int64_t step = raw - previousRaw;
        previousRaw = raw;
        if (step > 0 && step <= kLongestStampStepMs) {
            ms[i] = ms[i - 1] + step;
        } else {
            ms[i] = ms[i - 1] + interval;
            // firstFrame is set once, at the first replacement.
            if (r.count++ == 0)
                r.firstFrame = int64_t(i);
        }
    }
    return r;
}

std::string StampRepairText(const STAMP_REPAIRS& r, int intervalMs)
{
    if (r.count == 0)
        return "";
    return "time stamps repaired: " + std::to_string(r.count) +
           (r.count == 1 ? " step" : " steps") + " did not move forward or leapt more than " +
           std::to_string(kLongestStampStepMs / 1000) + " s (first at frame " + std::to_string(r.firstFrame) +
           "); each became " + std::to_string(intervalMs >= 1 ? intervalMs : 40) + " ms";
}
