// The frame clock: times of video frames from the record index (export
// clips) or the stream's rate (AVI clips).
#include "app/playback/frame_clock.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "app/clipfiles/record_index.h"
#include "app/info/panel_time.h"
#include "app/playback/display_thread.h"
#include "app/playback/thread_messages.h"

namespace {

// Frames looked at on either side of one second at most.
constexpr int64_t kSecondScan = 1024;

// Frames of one run of equal seconds from u on in direction dir (+1 or -1):
// the count and whether the run ended at a different second (true) or at
// the clip's edge or the end of what is known (false).
int64_t RunLength(const std::function<bool(int64_t, uint32_t*)>& secondOf, int64_t u, int dir, uint32_t s,
                  bool* closed)
{
    int64_t n = 0;
    *closed = false;
    for (; n < kSecondScan; ++n, u += dir) {
        uint32_t t = 0;
        if (u < 0 || !secondOf(u, &t))
            return n;
        if (t != s) {
            *closed = true;
            return n;
        }
    }
    *closed = true;
    return n;
}

bool SecondOf(const CRecordIndex& index, int64_t v, uint32_t* s)
{
    uint64_t record = 0;
    RECORD_ENTRY e{};
    if (v < 0 || !index.VideoRecord(uint64_t(v), &record) || !index.Entry(record, &e))
        return false;
    *s = e.time;
    return true;
}

}  // namespace

int FrameMsInSecond(const std::function<bool(int64_t, uint32_t*)>& secondOf, int64_t v)
{
    uint32_t s = 0;
    if (!secondOf(v, &s))
        return 0;
    bool startClosed = false, endClosed = false;
    const int64_t before = RunLength(secondOf, v - 1, -1, s, &startClosed);
    const int64_t after = RunLength(secondOf, v + 1, +1, s, &endClosed);
    const int64_t n = before + 1 + after;
    int64_t ms = before * 1000 / n;
    if (!startClosed && endClosed) {
        // The clip begins inside this second: its frames are its last ones.
        uint32_t next = 0;
        bool closed = false;
        int64_t ref = n;
        if (secondOf(v + after + 1, &next)) {
            const int64_t m = RunLength(secondOf, v + after + 1, +1, next, &closed);
            ref = std::max(m, n);
        }
        ms = 1000 - (n - before) * 1000 / ref;
    } else if (startClosed && !endClosed) {
        // The clip (or what is known of it) ends inside this second.
        uint32_t previous = 0;
        bool closed = false;
        int64_t ref = n;
        if (secondOf(v - before - 1, &previous)) {
            const int64_t m = RunLength(secondOf, v - before - 1, -1, previous, &closed);
            ref = std::max(m, n);
        }
        ms = before * 1000 / ref;
    }
    return int(std::clamp<int64_t>(ms, 0, 999));
}

int64_t ExportFrameTimeMs(const CRecordIndex& index, int64_t v)
{
    uint32_t s = 0;
    if (!SecondOf(index, v, &s))
        return -1;
    const auto secondOf = [&index](int64_t u, uint32_t* t) { return SecondOf(index, u, t); };
    return int64_t(s) * 1000 + FrameMsInSecond(secondOf, v);
}

namespace {

// The stream time of an AVI frame.
int64_t AviFrameMs(CDisplayThread& thread, int64_t frame, int64_t frames)
{
    // In 128 bits: a header's odd rate must not overflow the product.
    return frames > 1 ? int64_t(__int128(frame) * thread.AviSpanMs() / (frames - 1)) : 0;
}

}  // namespace

FRAME_CLOCK FrameClockOf(CDisplayThread& thread, int64_t frame)
{
    FRAME_CLOCK c;
    c.frames = thread.VideoFrameCount();
    c.frame = frame >= 0 ? frame : thread.ShownVideoFrame(false);
    if (c.frames <= 0)
        return c;
    if (thread.ClipMode() == CLIP_AVI) {
        c.totalMs = AviFrameMs(thread, c.frames - 1, c.frames);
        if (c.frame >= 0)
            c.elapsedMs = AviFrameMs(thread, c.frame, c.frames);
        return c;
    }
    const CRecordIndex& index = thread.Index();
    const int64_t first = ExportFrameTimeMs(index, 0);
    const int64_t last = ExportFrameTimeMs(index, c.frames - 1);
    if (first >= 0 && last >= 0)
        c.totalMs = last - first;
    if (c.frame >= 0) {
        c.recordedMs = ExportFrameTimeMs(index, c.frame);
        if (first >= 0 && c.recordedMs >= 0)
            c.elapsedMs = c.recordedMs - first;
    }
    return c;
}

int64_t FrameAfterMs(CDisplayThread& thread, int64_t frame, int64_t deltaMs)
{
    const int64_t frames = thread.VideoFrameCount();
    if (frames <= 0)
        return -1;
    frame = std::clamp<int64_t>(frame, 0, frames - 1);
    const int dir = deltaMs < 0 ? -1 : 1;
    const int64_t distance = std::llabs(deltaMs);
    int64_t target = frame;
    if (thread.ClipMode() == CLIP_AVI) {
        const int64_t span = thread.AviSpanMs();
        const int64_t step = span > 0 ? (distance * (frames - 1) + span - 1) / span : frames;
        target = frame + dir * std::max<int64_t>(step, 1);
    } else {
        // Walked frame by frame: a clock that jumps stops the walk there.
        const CRecordIndex& index = thread.Index();
        const int64_t from = ExportFrameTimeMs(index, frame);
        uint32_t s0 = 0;
        if (from < 0 || !SecondOf(index, frame, &s0))
            return std::clamp<int64_t>(frame + dir, 0, frames - 1);
        for (int64_t u = frame + dir; u >= 0 && u < frames; u += dir) {
            target = u;
            uint32_t s = 0;
            if (!SecondOf(index, u, &s))
                break;
            // Whole seconds short of the distance need no milliseconds.
            if (std::llabs(int64_t(s) - int64_t(s0)) * 1000 + 1000 <= distance)
                continue;
            const int64_t t = ExportFrameTimeMs(index, u);
            if (t < 0 || std::llabs(t - from) >= distance)
                break;
        }
    }
    return std::clamp<int64_t>(target, 0, frames - 1);
}

std::string DurationText(int64_t ms)
{
    const bool negative = ms < 0;
    const uint64_t a = negative ? uint64_t(-(ms + 1)) + 1 : uint64_t(ms);
    char text[48];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ":%02u:%02u.%03u", negative ? "-" : "", a / 3600000,
                  unsigned(a / 60000 % 60), unsigned(a / 1000 % 60), unsigned(a % 1000));
    return text;
}

std::string TimeOfDayText(int64_t utcMs)
{
    struct tm fields {};
    const int64_t seconds = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    if (!LocalTimeOf(seconds, &fields))
        return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", fields.tm_hour, fields.tm_min, fields.tm_sec,
                  int(utcMs - seconds * 1000));
    return text;
}
