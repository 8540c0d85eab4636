// CGridSource: one view's decode pipeline. A thread of its own reads the
// clip from the key frame before a given frame (the exact-seek walk of the
// record index, with the stream headers of an earlier key frame), decodes
// each video frame as playback does and queues the pictures from that frame
// on, a few at most, waiting while the queue is full. The grid player's
// clock thread takes them; Start and Stop come from that thread too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFrameDecodeLoop;

struct GRID_PICTURE {
    int64_t frame = -1;  // 0-based video frame index
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> planar;  // Planar420, as framemd5 hashes it
    uint32_t mode = 0;            // the frame header's recording mode (export clips)
    bool haveMode = false;
};

class CGridSource {
public:
    explicit CGridSource(size_t depth = 4);
    ~CGridSource();
    CGridSource(const CGridSource&) = delete;
    CGridSource& operator=(const CGridSource&) = delete;

    // Stops a walk under way and starts one at frame `from` of the clip.
    void Start(const std::string& path, bool avi, int64_t from);
    // Stops the walk and drops the queue.
    void Stop();

    // The newest queued picture of a frame at or before upTo, dropping the
    // older ones; false when none is there yet.
    bool TakeUpTo(int64_t upTo, GRID_PICTURE* out);
    // The first queued frame, -1 when the queue is empty.
    int64_t HeadFrame() const;
    // The walk has ended and its queue is empty.
    bool Drained() const;

    const std::string& Path() const { return m_path; }
    int64_t From() const { return m_from; }
    bool Running() const { return m_thread.joinable(); }

private:
    void Run(std::string path, bool avi, int64_t from);
    // Queues a picture, waiting while the queue is full; false when stopped.
    bool Push(GRID_PICTURE&& picture);
    std::vector<uint8_t> SpareBuffer();

    const size_t m_depth;
    std::string m_path;  // the clock thread's own
    int64_t m_from = -1;  // the clock thread's own
    std::unique_ptr<CFrameDecodeLoop> m_loop;  // the walk's thread's own, kept between walks
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    std::deque<GRID_PICTURE> m_queue;
    std::vector<std::vector<uint8_t>> m_spare;
    bool m_ended = false;
};
