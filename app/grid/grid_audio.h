// CGridAudio: the sound of one view of the grid. A thread of its own walks
// the view's export clip and hands its audio records to the audio sink as
// playback does, each when the view's shown frame comes within a few frames
// of the video frame it precedes, so that the device's queue stays short and
// in step with the pictures. Start, Stop and Follow come from the grid's
// clock thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CAudioSink;
struct FRAME_RECORD;

class CGridAudio {
public:
    // Frames of sound handed over ahead of the frame shown.
    static constexpr int64_t kLeadFrames = 6;

    explicit CGridAudio(CAudioSink& sink) : m_sink(sink) {}
    ~CGridAudio();
    CGridAudio(const CGridAudio&) = delete;
    CGridAudio& operator=(const CGridAudio&) = delete;

    // Stops any walk and starts one that feeds the sound from video frame
    // `from` on (the audio read just before that frame first).
    void Start(const std::string& path, int64_t from);
    // Stops the walk and drops what the device still holds.
    void Stop();
    // The frame the view shows now.
    void Follow(int64_t frame);

    bool Running() const { return m_thread.joinable(); }
    const std::string& Path() const { return m_path; }
    int64_t From() const { return m_from; }

private:
    void Run(std::string path, int64_t from);
    // Waits until the frame shown reaches frame - kLeadFrames; false when stopped.
    bool WaitFor(int64_t frame);
    void Feed(const FRAME_RECORD& record);

    CAudioSink& m_sink;
    std::string m_path;   // the clock thread's own
    int64_t m_from = -1;  // the clock thread's own
    bool m_fed = false;   // the clock thread's own: the device may hold sound
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_moved;
    int64_t m_shown = -1;  // under m_lock
};
