// CGridPlayer: several cameras played in step by recording time. One clock
// thread owns the grid model and keeps the common time t (advancing with
// the wall clock times the speed while playing); each view has its own
// decode pipeline (CGridSource) and is shown, every tick, the newest picture
// of its frame at t. Commands from any thread go through a queue; the sink
// is called on the clock thread. While playing, the active view's sound
// goes to the audio sink, if one is given (CGridAudio).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/grid/grid_audio.h"
#include "app/grid/grid_model.h"
#include "app/grid/grid_source.h"

// What a view shows, handed to the window.
struct GRID_SHOWN {
    int view = 0;
    int64_t t = 0;      // the common time
    GRID_PICK pick;     // the frame due (or no recording)
    GRID_OFFSET offset;
    const GRID_PICTURE* picture = nullptr;  // a new picture, null when it did not change
};

// Called on the clock thread; must not call back into the player's waits.
class CGridSink {
public:
    virtual ~CGridSink() = default;
    // The view's state at t: a new picture, or no recording.
    virtual void GridShown(const GRID_SHOWN& shown) = 0;
    // The common time moved or playback paused.
    virtual void GridTime(int64_t t, bool playing) = 0;
};

class CGridPlayer {
public:
    // audio: where the active view's sound goes; null for none.
    explicit CGridPlayer(CGridSink& sink, CAudioSink* audio = nullptr);
    ~CGridPlayer();
    CGridPlayer(const CGridPlayer&) = delete;
    CGridPlayer& operator=(const CGridPlayer&) = delete;

    // Replaces the model and shows the views at t (its span's start when
    // t < 0); paused.
    void Load(const CGridModel& model, int64_t t = -1);
    void Play();
    void Pause();
    void Seek(int64_t t);
    // The active view one frame on or back, the others to that time; pauses.
    void Step(int dir);
    // The active view alone one frame on or back (its offset changes).
    void StepAlone(int view, int dir);
    void SetActive(int view);
    void SetCamera(int view, int camera);
    void SetOffset(int view, const GRID_OFFSET& offset);
    void SetViewCount(int views);
    // Speed in quarters: 4 is normal.
    void SetSpeed(int quarters);
    // Runs fn on the clock thread with the model (for reading it).
    void Inspect(std::function<void(const CGridModel&)> fn);
    // Stops the thread and every pipeline; commands after it do nothing.
    void Shutdown();

    int64_t Time() const { return m_time.load(); }
    bool Playing() const { return m_playing.load(); }
    int Active() const { return m_active.load(); }
    // Ticks run so far (for tests that wait for the queue to be served).
    uint64_t Ticks() const { return m_ticks.load(); }

private:
    using Command = std::function<void()>;
    void Post(Command command);
    void Loop();
    void Tick();
    void ShowView(int view);
    void Restart(int view);
    void SetTime(int64_t t);
    void PauseHere();
    // The active view's sound: fed while playing, else silenced.
    void FollowSound();

    struct VIEW_STATE {
        std::unique_ptr<CGridSource> source = std::make_unique<CGridSource>();
        GRID_POS shown;         // the frame whose picture the view holds
        bool noRecording = false;
        bool dirty = true;      // tell the sink again
        int64_t lastT = -1;
    };

    CGridSink& m_sink;
    CGridModel m_model;                 // the clock thread's own
    std::vector<VIEW_STATE> m_views;    // the clock thread's own
    std::unique_ptr<CGridAudio> m_audio;  // the clock thread's own; null without a sink
    int m_soundView = -1;               // the clock thread's own: the view m_audio follows
    bool m_soundMoved = false;          // the clock thread's own: the time jumped
    int64_t m_t = 0;                    // the clock thread's own
    int m_speed = 4;                    // the clock thread's own
    std::chrono::steady_clock::time_point m_wall0;
    std::chrono::steady_clock::time_point m_nextWake;  // the clock thread's own
    int64_t m_t0 = 0;
    int64_t m_endMs = 0;

    std::atomic<int64_t> m_time{0};
    std::atomic<bool> m_playing{false};
    std::atomic<int> m_active{0};
    std::atomic<uint64_t> m_ticks{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_quit = false;
    std::thread m_thread;
};
