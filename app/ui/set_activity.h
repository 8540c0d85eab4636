// CSetActivity: the activity scans of a set's clips for the timeline's
// lanes, made in the background at the system's lowest priority. A clip
// whose scan is cached takes it; every other clip is scanned (and cached)
// as the window scans an open clip, with the whole picture as the region.
// Scans show as they finish; Cancel stops the scans under way at once and
// waits for the threads. No Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ACTIVITY_SCORES = std::shared_ptr<const std::vector<uint16_t>>;

class CSetActivity {
public:
    CSetActivity() = default;
    ~CSetActivity() { Cancel(); }
    CSetActivity(const CSetActivity&) = delete;
    CSetActivity& operator=(const CSetActivity&) = delete;

    // Starts over on these clips, in their order; threads 0: one or two.
    void Start(std::vector<std::string> paths, int threads = 0);
    void Cancel();

    bool Running() const { return m_running.load(); }
    size_t Done() const { return m_done.load(); }
    // Grows each time a scan is added.
    uint64_t Generation() const { return m_generation.load(); }
    // A clip's scores (index: frame number), null while not scanned or when
    // it could not be read at all. A clip cut short has what could be read.
    ACTIVITY_SCORES ScoresOf(const std::string& path) const;

private:
    void Work();

    std::vector<std::string> m_paths;  // set before the threads start
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false}, m_running{false};
    std::atomic<size_t> m_next{0}, m_done{0};
    std::atomic<int> m_active{0};
    std::atomic<uint64_t> m_generation{0};
    mutable std::mutex m_lock;
    std::map<std::string, ACTIVITY_SCORES> m_scores;  // under m_lock
};
