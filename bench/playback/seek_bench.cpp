// Seek latency from command to picture on a large H.264 D1 clip (2 s
// key-frame interval): the slider seek by the header walk and by the record
// index, the exact seek, and stepping back (within a group and across a
// key frame); plus the index's build time and
// memory. Builds the clip from a short encoded one whose groups are
// repeated, each video payload padded with H.264 filler data to a
// realistic size. Usage: bench_seek [MiB=1024] [targets=100]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Discards all audio: both play calls return 1, the queue always reports 100 buffers and the
// playing stamp is default-constructed.
class NullAudio : public CAudioSink {
public:
    int PlayTimedFrame(uint32_t, const uint8_t*, int, const TIME_STAMP&, const AUDIO_FORMAT_WORDS&,
                       int) override
    {
        return 1;
    }
    int PlayFrame(uint32_t, const uint8_t*, int, const AUDIO_FORMAT_WORDS&, int) override { return 1; }
    uint32_t QueuedBuffers() override { return 100; }
    TIME_STAMP PlayingStamp() override { return TIME_STAMP{}; }
    void Pause() override {}
    void Restart() override {}
    void ResetOutput(uint32_t, uint32_t, bool) override {}
};

class QuietView : public CPlayerView {
public:
    // Returns the key itself instead of the supplied default, and prints every message to stderr.
    std::string GetString(const std::string&, const std::string& key, const std::string&) override
    {
        return key;
    }
    void ShowMessage(const std::string& text, const std::string&) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
};

// Reads a big-endian 32-bit value; for example the bytes 00 00 01 02 give 258.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Repeats the records of a family-5 clip until the file holds `bytes`,
// moving the stamps on and padding video payloads to keyBytes / deltaBytes.
bool BuildLargeClip(const std::string& base, const std::string& out, uint64_t bytes,
                    uint32_t keyBytes, uint32_t deltaBytes, double* seconds)
{
    std::FILE* in = std::fopen(base.c_str(), "rb");
    if (!in)
        return false;
    std::vector<uint8_t> src;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        src.insert(src.end(), buf, buf + n);
    std::fclose(in);
    struct REC {
        size_t header, extra, payload;
        uint32_t length;
    };
    std::vector<REC> recs;
    // Records start after the 64-byte file header; each has a 64-byte header, then 16 extra bytes
    // when byte 8 is 1 and byte 10 is 0, 2 extra bytes when byte 8 is 1 otherwise, none when byte
    // 8 is anything else, and then the payload whose length is read at offset 28. The walk stops
    // when fewer than 64 bytes remain.
    for (size_t pos = 64; pos + 64 <= src.size();) {
        const uint8_t* h = &src[pos];
        const uint32_t length = Be32(h + 28);
        const size_t extra = h[8] == 1 ? (h[10] == 0 ? 16 : 2) : 0;
        recs.push_back({pos, extra, pos + 64 + extra, length});
        pos += 64 + extra + length;
    }
    const uint32_t t0 = Be32(&src[recs.front().header]);
    // span covers the first to last stamp inclusive, so every repeat shifts all stamps by span and
    // the copies never overlap in time.
    const uint32_t span = Be32(&src[recs.back().header]) - t0 + 1;
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(src.data(), 1, 64, f);
    uint64_t written = 64;
    uint32_t count = 0, repeat = 0;
    std::vector<uint8_t> filler;
    // Only whole passes over the records are written, so the file can exceed `bytes` by up to one
    // pass.
    while (written < bytes) {
        for (const REC& r : recs) {
            uint8_t h[64];
            std::memcpy(h, &src[r.header], 64);
            PutBe32(h, Be32(h) + repeat * span);
            uint32_t length = r.length;
            filler.clear();
            if (h[8] == 1) {
                const uint32_t target = h[10] == 0 ? keyBytes : deltaBytes;
                // Padding needs at least 7 bytes: a 5-byte start code and filler header, one or
                // more 0xFF bytes, and a closing 0x80. For example, a 2000-byte key payload with
                // keyBytes 60000 gets a 58000-byte filler, and both length words become 60000.
                if (target > length + 6) {
                    filler = {0, 0, 0, 1, 12};
                    filler.resize(target - length - 1, 0xFF);
                    filler.push_back(0x80);
                    length = target;
                    PutBe32(h + 28, length);
                    PutBe32(h + 32, length);
                }
            }
            std::fwrite(h, 1, 64, f);
            // The extra bytes and the original payload are copied unchanged; the filler goes after
            // them, so the decoder sees the real picture data first.
            std::fwrite(&src[r.header + 64], 1, r.extra + r.length, f);
            std::fwrite(filler.data(), 1, filler.size(), f);
            written += 64 + r.extra + length;
            ++count;
        }
        ++repeat;
    }
    uint8_t total[4];
    // The record count is written into the first 4 bytes of the file header only after every
    // record has been written.
    PutBe32(total, count);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(total, 1, 4, f);
    *seconds = double(repeat) * span;
    return std::fclose(f) == 0;
}

struct Stats {
    double median, p99, max;
};
Stats Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {0, 0, 0};
    // Picks the nearest rank with rounding: for 100 samples, p99 takes index size_t(0.99 * 99 +
    // 0.5) = 98 and the median takes index 50.
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.99), ms.back()};
}
void Print(const char* what, const std::vector<double>& ms)
{
    const Stats s = Summarise(ms);
    std::printf("%-44s n=%3zu  median %8.1f ms  p99 %8.1f ms  max %8.1f ms\n", what, ms.size(), s.median,
                s.p99, s.max);
}

double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

template <typename F>
void WaitUntil(F done)
{
    // Polls every 100 µs and gives up silently after 60 s, so a stall shows up as a long sample
    // instead of a hang.
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

}  // namespace

int main(int argc, char** argv)
{
    const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const int targets = argc > 2 ? std::atoi(argv[2]) : 100;
    const std::string base = "/tmp/qv_seek_base.exp", clip = "/tmp/qv_seek_large.exp";

    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = 704, o.height = 576, o.fps = 25;
    o.frames = 200;
    o.gop = 50;
    CLIP_RESULT made;
    if (!MakeExportClip(base, o, &made)) {
        std::fprintf(stderr, "clip: %s\n", made.error.c_str());
        return 1;
    }
    double seconds = 0;
    // Video records are padded to 60000 bytes for key frames and 12000 bytes otherwise; the MiB
    // argument is shifted left by 20 to get bytes.
    if (!BuildLargeClip(base, clip, mib << 20, 60000, 12000, &seconds)) {
        std::fprintf(stderr, "cannot write %s\n", clip.c_str());
        return 1;
    }
    std::printf("clip: %llu MiB, %.0f s (%.2f h) of H.264 704x576 at 25/s, key frame every 50 frames\n",
                (unsigned long long)mib, seconds, seconds / 3600.0);

    QuietView view;
    NullAudio audio;
    auto video = std::make_unique<CVideoDecoders>();
    video->SelectFormat(PictureFormat::Yuy2);
    CPlayerCore core(view, audio, std::move(video));
    std::mutex m;
    Clock::time_point firstPicture{}, firstStep{};
    bool waiting = false, stepped = false;
    // Runs on the player thread: firstStep records the first step after a seek is issued, and
    // firstPicture records the first step that shows a picture, which also clears `waiting`. The
    // mutex m guards all four variables shared with main.
    core.Thread().SetStepObserver([&](const STEP_TRACE& t) {
        std::lock_guard<std::mutex> lk(m);
        if (waiting && !stepped) {
            firstStep = Clock::now();
            stepped = true;
        }
        if (waiting && t.shown == 1) {
            firstPicture = Clock::now();
            waiting = false;
        }
    });
    core.Start();
    const auto openAt = Clock::now();
    core.OpenCurrentPath(clip);
    WaitUntil([&] { return core.m_nTotalFrames.load() > 0; });
    // Playback is paused as soon as the record count is known, and the build time is taken from
    // the open until the index reports that it is complete.
    core.Pause();
    const CRecordIndex& index = core.Thread().Index();
    WaitUntil([&] { return index.Complete(); });
    const double buildMs = MsSince(openAt);
    WaitUntil([&] { return core.Thread().Idle(); });
    std::printf("index: %llu records, %llu video frames, built in %.0f ms beside playback, %zu bytes "
                "(%.2f MiB per hour of clip)\n",
                (unsigned long long)index.RecordCount(), (unsigned long long)index.VideoCount(), buildMs,
                index.MemoryBytes(), double(index.MemoryBytes()) / (1 << 20) / (seconds / 3600.0));

    // The fixed seed makes the targets repeatable; recordTargets is drawn once and reused for both
    // the walk pass and the index pass, so the two are compared on the same positions.
    std::mt19937 rng(7);
    const int records = core.m_nTotalFrames.load();
    const int64_t videoFrames = int64_t(index.VideoCount());
    std::vector<int> recordTargets(static_cast<size_t>(targets));
    for (auto& t : recordTargets)
        t = int(rng() % uint32_t(records));

    // The slider's seek: command to the first picture shown.
    for (bool useIndex : {false, true}) {
        core.Thread().SetSeekUsesIndex(useIndex);
        std::vector<double> ms, positioned;
        for (int t : recordTargets) {
            {
                std::lock_guard<std::mutex> lk(m);
                waiting = true;
                stepped = false;
            }
            const auto start = Clock::now();
            core.Thread().Post(MSG_CONTROL, CONTROL_SEEK, t);
            WaitUntil([&] {
                std::lock_guard<std::mutex> lk(m);
                return !waiting;
            });
            {
                std::lock_guard<std::mutex> lk(m);
                ms.push_back(std::chrono::duration<double, std::milli>(firstPicture - start).count());
                positioned.push_back(std::chrono::duration<double, std::milli>(firstStep - start).count());
            }
            // Each seek is followed by a pause and a wait for an idle, stopped thread, so the next
            // seek starts from the same paused state.
            core.Pause();
            WaitUntil([&] { return core.Thread().Idle() && !core.Thread().Playing(); });
        }
        Print(useIndex ? "seek (slider, index): first step" : "seek (slider, walk): first step", positioned);
        Print(useIndex ? "seek (slider, index): next key frame shown" : "seek (slider, walk): next key frame shown",
              ms);
    }

    // Exact seek: command to the exact picture on screen.
    std::vector<double> exact;
    std::vector<int64_t> frameTargets(static_cast<size_t>(targets));
    for (auto& t : frameTargets)
        t = int64_t(rng() % uint64_t(videoFrames));
    for (int64_t t : frameTargets) {
        const auto start = Clock::now();
        core.ExactSeek(int(t));
        WaitUntil([&] { return core.Thread().Idle(); });
        exact.push_back(MsSince(start));
    }
    Print("exact seek", exact);

    // Stepping back: the first step of a group decodes it, the rest come
    // from the cache.
    std::vector<double> first, held, all;
    for (int i = 0; i < 20; ++i) {
        // Starts 10 frames past each target, then takes 10 steps back; the first step of each run
        // is recorded separately from the nine after it.
        core.ExactSeek(int(frameTargets[size_t(i)] + 10));
        WaitUntil([&] { return core.Thread().Idle(); });
        for (int s = 0; s < 10; ++s) {
            const auto start = Clock::now();
            core.StepFrame(-1);
            WaitUntil([&] { return core.Thread().Idle(); });
            const double t = MsSince(start);
            (s == 0 ? first : held).push_back(t);
            all.push_back(t);
        }
    }
    Print("previous frame, first step of a group", first);
    Print("previous frame, key held (cached)", held);
    Print("previous frame, all steps", all);
    // From a key frame back into the group before: that whole group decodes.
    std::vector<double> across;
    for (int i = 0; i < 20; ++i) {
        const int64_t key = index.KeyFrameAtOrBefore(uint64_t(frameTargets[size_t(i)]));
        // A key frame at 0 or below is skipped, because stepping back across it needs an earlier
        // group.
        if (key <= 0)
            continue;
        core.ExactSeek(int(key));
        WaitUntil([&] { return core.Thread().Idle(); });
        const auto start = Clock::now();
        core.StepFrame(-1);
        WaitUntil([&] { return core.Thread().Idle(); });
        across.push_back(MsSince(start));
    }
    Print("previous frame, back across a key frame", across);
    std::vector<double> forward;
    // The 100 forward steps continue from wherever the last backward step left the player.
    for (int s = 0; s < 100; ++s) {
        const auto start = Clock::now();
        core.StepFrame(1);
        WaitUntil([&] { return core.Thread().Idle(); });
        forward.push_back(MsSince(start));
    }
    Print("next frame", forward);
    core.Shutdown();
    // Both temporary clips are removed before returning.
    std::remove(clip.c_str());
    std::remove(base.c_str());
    return 0;
}
