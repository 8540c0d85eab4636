// Test doubles for the engine: a view that records what it is told, an audio
// device whose clock and queue depth the test sets, and a video decoder that
// paints a flat picture of the header's size for every frame.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/audio/audio_sink.h"
#include "app/playback/player_view.h"
#include "app/video/video_frame_decoder.h"

// Answers every lookup with "section/key", so messages can be matched by key, as with
// "MESSAGE/WATERMARK". It records calls under m, or in atomics for the counters written without
// the lock.
class RecordingView : public CPlayerView {
public:
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string&) override
    {
        return section + "/" + key;
    }
    void ShowMessage(const std::string& text, const std::string&) override
    {
        std::lock_guard<std::mutex> lk(m);
        messages.push_back(text);
    }
    void ShowTransport(TransportState s) override
    {
        std::lock_guard<std::mutex> lk(m);
        transport.push_back(s);
    }
    void ShowSliderPosition(int p) override { slider = p; }
    // Counts only the calls that show the searching state, not the ones that hide it.
    void ShowSearching(bool show) override { searching += show ? 1 : 0; }
    void ShowFrameInfo(const FRAME_HEADER& h) override { frames++; }
    // Counts only updates whose changed mask is exactly PANEL_ALL.
    void ShowPanelFields(const PANEL_UPDATE& u) override { fullPanels += u.changed == PANEL_ALL; }
    void ShowFailedCheck(double position, const std::string& text) override
    {
        std::lock_guard<std::mutex> lk(m);
        failedAt.push_back(position);
        // An empty text records the position but keeps the previous status line.
        if (!text.empty())
            status = text;
    }
    void ShowStatus(const std::string& text) override
    {
        std::lock_guard<std::mutex> lk(m);
        status = text;
    }

    // Messages that are text, or begin with text and a line break (a
    // notice followed by its details).
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lk(m);
        int n = 0;
        for (const auto& s : messages)
            n += s == text || s.rfind(text + "\n", 0) == 0;
        return n;
    }
    std::string Last()
    {
        std::lock_guard<std::mutex> lk(m);
        return messages.empty() ? std::string() : messages.back();
    }
    std::mutex m;
    std::vector<std::string> messages;
    std::vector<TransportState> transport;
    std::vector<double> failedAt;  // the failed frames' slider positions
    std::string status;            // the status line
    std::atomic<int> slider{-1};
    std::atomic<int> frames{0};
    std::atomic<int> searching{0};
    std::atomic<int> fullPanels{0};  // panel updates that wrote all five fields
};

// Accepts every block with 1 and records timed blocks' stamps. The playing position and queue
// depth are whatever the test last set.
class FakeAudio : public CAudioSink {
public:
    int PlayTimedFrame(uint32_t, const uint8_t*, int, const TIME_STAMP& stamp,
                       const AUDIO_FORMAT_WORDS&, int) override
    {
        std::lock_guard<std::mutex> lk(m);
        // played is still empty only on the first timed block, so the witness is read once.
        if (played.empty() && witness)
            witnessAtFirstPlay = witness->load();
        played.push_back(stamp);
        return 1;
    }
    int PlayFrame(uint32_t, const uint8_t*, int, const AUDIO_FORMAT_WORDS&, int) override { return 1; }
    uint32_t QueuedBuffers() override { return queued.load(); }
    TIME_STAMP PlayingStamp() override
    {
        std::lock_guard<std::mutex> lk(m);
        return playing;
    }
    // Pause, Restart and ResetOutput only count their calls.
    void Pause() override { pauses++; }
    void Restart() override { restarts++; }
    void ResetOutput(uint32_t, uint32_t, bool) override { resets++; }

    void SetPlaying(TIME_STAMP s)
    {
        std::lock_guard<std::mutex> lk(m);
        playing = s;
    }
    std::mutex m;
    std::vector<TIME_STAMP> played;
    TIME_STAMP playing;
    std::atomic<uint32_t> queued{0};
    std::atomic<int> pauses{0}, restarts{0}, resets{0};
    // A counter of the test's, read when the first block is played.
    const std::atomic<int>* witness = nullptr;
    int witnessAtFirstPlay = -1;
};

// Takes the picture size from the last header seen by PrepareExportFrame; DecodeVideoFrame paints
// with that size. Before any header it is 0×0, and the fill writes nothing.
class FlatVideo : public CVideoFrameDecoder {
public:
    PREPARED_FRAME PrepareExportFrame(int codec, const FRAME_HEADER& header, uint8_t* payload,
                                      size_t length) override
    {
        w = header.width;
        h = header.height;
        PREPARED_FRAME f;
        f.data = payload;
        f.length = length;
        // A frame is key only if the header says FRAME_KEY and codec is 2 or more.
        f.key = header.kind == FRAME_KEY && codec >= 2;
        return f;
    }
    uint32_t DecodeVideoFrame(uint8_t* fallbackBuffer, uint8_t* renderBuffer, const uint8_t*,
                              size_t length, int, PICTURE_SIZE* size, int, int) override
    {
        // Counted before the failure checks, so failed decodes are counted too.
        decodes++;
        // Zero length always fails. failNext fails exactly one call, because exchange resets it.
        if (length == 0 || failNext.exchange(false))
            return 0;
        const bool fb = fallback.load();
        // In fallback mode it fills 3 bytes per pixel with 0x60, otherwise 2 bytes with 0x80. For
        // 352×288 that is 304128 or 202752 bytes.
        std::memset(fb ? fallbackBuffer : renderBuffer, fb ? 0x60 : 0x80,
                    size_t(w) * h * (fb ? 3 : 2));
        size->width = w;
        size->height = h;
        return 1;
    }
    void SetFallbackFormats(bool fb) override { fallback = fb; }
    void Resync(int) override { resyncs++; }

    uint32_t w = 0, h = 0;
    std::atomic<bool> fallback{false}, failNext{false};
    std::atomic<int> decodes{0}, resyncs{0};
};
