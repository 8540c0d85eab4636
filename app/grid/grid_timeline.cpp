// The camera's time axis: frame times per clip and the frame at a time.
#include "app/grid/grid_timeline.h"

#include <algorithm>

#include "app/playback/frame_clock.h"

namespace {

// One frame interval from the clip's own times: the mean step, 40 ms when
// there is nothing to measure.
int64_t MeanStep(const std::vector<int64_t>& ms)
{
    // Times 1000, 1040, 1080 give (1080 - 1000) / 2 = 40; the max keeps the step at least 1 ms.
    if (ms.size() < 2 || ms.back() <= ms.front())
        return 40;
    return std::max<int64_t>(1, (ms.back() - ms.front()) / int64_t(ms.size() - 1));
}

void CloseClip(GRID_CLIP* clip)
{
    // A running maximum makes the times never decrease, as the binary searches below need: 1000,
    // 1040, 1020 become 1000, 1040, 1040.
    for (size_t i = 1; i < clip->frameMs.size(); ++i)
        clip->frameMs[i] = std::max(clip->frameMs[i], clip->frameMs[i - 1]);
    clip->endMs = clip->frameMs.empty() ? 0 : clip->frameMs.back() + MeanStep(clip->frameMs);
}

bool Covers(const GRID_CLIP& clip, int64_t ms)
{
    // Half-open: a clip covers from its first frame up to, but not including, endMs.
    return !clip.frameMs.empty() && clip.frameMs.front() <= ms && ms < clip.endMs;
}

// The last frame of clip at or before ms (ms not before its start).
int64_t FrameAtOrBefore(const GRID_CLIP& clip, int64_t ms)
{
    // upper_bound finds the first later frame, so among equal times this picks the last of them; a
    // ms before the first frame would give -1.
    const auto it = std::upper_bound(clip.frameMs.begin(), clip.frameMs.end(), ms);
    return int64_t(it - clip.frameMs.begin()) - 1;
}

}  // namespace

GRID_CLIP ClipFromSeconds(const std::vector<uint32_t>& seconds)
{
    GRID_CLIP clip;
    // A bounds-checked lookup of a frame's second for FrameMsInSecond; it returns false outside
    // the clip.
    const auto secondOf = [&seconds](int64_t u, uint32_t* s) {
        if (u < 0 || u >= int64_t(seconds.size()))
            return false;
        *s = seconds[size_t(u)];
        return true;
    };
    clip.frameMs.reserve(seconds.size());
    for (size_t v = 0; v < seconds.size(); ++v)
        clip.frameMs.push_back(int64_t(seconds[v]) * 1000 + FrameMsInSecond(secondOf, int64_t(v)));
    CloseClip(&clip);
    return clip;
}

GRID_CLIP ClipFromSpan(int64_t startMs, int64_t durationMs, int64_t frames)
{
    GRID_CLIP clip;
    if (frames <= 0)
        return clip;
    clip.frameMs.reserve(size_t(frames));
    for (int64_t v = 0; v < frames; ++v)
        clip.frameMs.push_back(startMs + int64_t(__int128(v) * std::max<int64_t>(durationMs, 0) / frames));
    CloseClip(&clip);
    if (durationMs > 0)
        clip.endMs = std::max(clip.endMs, startMs + durationMs);
    return clip;
}

GRID_PICK PickAt(const GRID_CAMERA& camera, int64_t ms)
{
    GRID_PICK pick;
    // Scanning from the last clip makes the latest-starting covering clip win when clips overlap.
    for (int c = int(camera.clips.size()) - 1; c >= 0; --c) {
        const GRID_CLIP& clip = camera.clips[size_t(c)];
        if (!Covers(clip, ms))
            continue;
        pick.recording = true;
        pick.pos = {c, FrameAtOrBefore(clip, ms)};
        pick.frameMs = clip.frameMs[size_t(pick.pos.frame)];
        return pick;
    }
    // When no clip covers ms, nextMs becomes the earliest start after ms, or stays -1 when there
    // is none.
    for (const GRID_CLIP& clip : camera.clips)
        if (!clip.frameMs.empty() && clip.StartMs() > ms && (pick.nextMs < 0 || clip.StartMs() < pick.nextMs))
            pick.nextMs = clip.StartMs();
    return pick;
}

GRID_POS LastBefore(const GRID_CAMERA& camera, int64_t ms)
{
    GRID_POS best;
    int64_t bestMs = 0;
    for (int c = 0; c < int(camera.clips.size()); ++c) {
        const GRID_CLIP& clip = camera.clips[size_t(c)];
        // lower_bound leaves out frames at exactly ms, so only frames strictly before it count; on
        // equal times the later clip wins.
        const auto it = std::lower_bound(clip.frameMs.begin(), clip.frameMs.end(), ms);
        if (it == clip.frameMs.begin())
            continue;
        const int64_t f = int64_t(it - clip.frameMs.begin()) - 1;
        if (!best.Valid() || clip.frameMs[size_t(f)] >= bestMs)
            best = {c, f}, bestMs = clip.frameMs[size_t(f)];
    }
    return best;
}

int64_t MoveFrames(const GRID_CAMERA& camera, GRID_POS* pos, int64_t n)
{
    if (!pos->Valid() || pos->clip >= int(camera.clips.size()))
        return 0;
    int64_t moved = 0;
    while (n != 0) {
        const GRID_CLIP& clip = camera.clips[size_t(pos->clip)];
        const int64_t frames = int64_t(clip.frameMs.size());
        if (n > 0) {
            const int64_t room = frames - 1 - pos->frame;
            if (n <= room) {
                pos->frame += n, moved += n;
                return moved;
            }
            // Moving on skips empty clips; with none after, pos stops on the last frame and the
            // count comes up short.
            int next = pos->clip + 1;
            while (next < int(camera.clips.size()) && camera.clips[size_t(next)].frameMs.empty())
                ++next;
            if (next >= int(camera.clips.size())) {
                pos->frame = frames - 1, moved += room;
                return moved;
            }
            // Example: clips of 3 and 5 frames, pos {0, 1}, n 4: room is 1, so 2 frames reach {1,
            // 0} and n becomes 2, then {1, 2} with 4 moved.
            moved += room + 1, n -= room + 1;
            *pos = {next, 0};
        } else {
            if (-n <= pos->frame) {
                pos->frame += n, moved += n;
                return moved;
            }
            int previous = pos->clip - 1;
            while (previous >= 0 && camera.clips[size_t(previous)].frameMs.empty())
                --previous;
            if (previous < 0) {
                moved -= pos->frame, pos->frame = 0;
                return moved;
            }
            // With the same clips, from {1, 0} with n -1, moved is -1 and pos lands on {0, 2}, the
            // previous clip's last frame.
            moved -= pos->frame + 1, n += pos->frame + 1;
            *pos = {previous, int64_t(camera.clips[size_t(previous)].frameMs.size()) - 1};
        }
    }
    return moved;
}

int64_t TimeOf(const GRID_CAMERA& camera, const GRID_POS& pos)
{
    if (!pos.Valid() || pos.clip >= int(camera.clips.size()))
        return -1;
    const GRID_CLIP& clip = camera.clips[size_t(pos.clip)];
    // Also -1 for a frame past the clip's end.
    return pos.frame < int64_t(clip.frameMs.size()) ? clip.frameMs[size_t(pos.frame)] : -1;
}

bool CameraSpan(const GRID_CAMERA& camera, int64_t* startMs, int64_t* endMs)
{
    bool any = false;
    for (const GRID_CLIP& clip : camera.clips) {
        if (clip.frameMs.empty())
            continue;
        *startMs = any ? std::min(*startMs, clip.StartMs()) : clip.StartMs();
        *endMs = any ? std::max(*endMs, clip.endMs) : clip.endMs;
        any = true;
    }
    return any;
}
