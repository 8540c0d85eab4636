// CSetActivity.
#include "app/ui/set_activity.h"

#include <algorithm>

#include "app/activity/activity_walk.h"
#include "platform/thread_priority.h"

// Cancel joins the previous workers before any shared field is reset, so no old thread reads the
// new list or writes scores of the last set.
void CSetActivity::Start(std::vector<std::string> paths, int threads)
{
    Cancel();
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_scores.clear();
    }
    // Bumping the generation here lets a poller that compares it see the cleared scores.
    ++m_generation;
    m_paths = std::move(paths);
    m_stop = false;
    m_next = 0;
    m_done = 0;
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency() / 4, 1u, 2u));
    // Never more threads than clips; an empty list starts none and leaves Running false.
    threads = int(std::min<size_t>(size_t(threads), m_paths.size()));
    m_running = threads > 0;
    m_active = threads;
    for (int t = 0; t < threads; ++t)
        m_threads.emplace_back([this] { Work(); });
}

void CSetActivity::Cancel()
{
    m_stop = true;
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    m_running = false;
}

ACTIVITY_SCORES CSetActivity::ScoresOf(const std::string& path) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    const auto it = m_scores.find(path);
    return it == m_scores.end() ? nullptr : it->second;
}

void CSetActivity::Work()
{
    LowerThisThreadPriority();
    // m_next++ is an atomic fetch-add, so each index goes to exactly one worker.
    for (size_t i; !m_stop && (i = m_next++) < m_paths.size();) {
        ACTIVITY_SCAN scan;
        std::string error;
        ScanActivityInOrder(m_paths[i], ACTIVITY_PARAMS{}, &m_stop, &scan, &error);
        // A scan broken off by Cancel is neither stored nor counted.
        if (m_stop)
            break;
        if (!scan.scores.empty()) {
            auto scores = std::make_shared<const std::vector<uint16_t>>(std::move(scan.scores));
            std::lock_guard<std::mutex> lk(m_lock);
            m_scores[m_paths[i]] = std::move(scores);
        }
        ++m_done;
        ++m_generation;
    }
    if (--m_active == 0)
        m_running = false;
}
