// CSetVerifier: checks every clip of a set in the background, in the
// set's order, on a few threads at the system's lowest priority. A clip
// whose cached result still matches its identity (size, time, inode, edge
// hash) takes that result; every other clip is checked and its result
// cached; a clip that changed since its cached result is marked changed.
// Cancel stops at once and waits for the threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

class CClipSet;

class CSetVerifier {
public:
    // Called from the verifier's threads after clip i's state changed.
    using ChangeFn = std::function<void(size_t clip)>;

    explicit CSetVerifier(CClipSet& set, ChangeFn onChange = {});
    ~CSetVerifier() { Cancel(); }
    CSetVerifier(const CSetVerifier&) = delete;
    CSetVerifier& operator=(const CSetVerifier&) = delete;

    // Starts over the set's clips as they are now; threads 0: a few.
    void Start(int threads = 0);
    // Stops the checks under way (their clips go back to "not checked") and
    // waits for the threads.
    void Cancel();
    // Waits until every clip is done.
    void Wait();

    bool Running() const { return m_running.load(); }
    size_t Done() const { return m_done.load(); }
    size_t Total() const { return m_total.load(); }
    // Clips whose result came from the cache in this run.
    size_t FromCache() const { return m_fromCache.load(); }

private:
    void Work();
    void CheckOne(size_t i);

    CClipSet& m_set;
    ChangeFn m_onChange;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false}, m_running{false};
    std::atomic<size_t> m_next{0}, m_done{0}, m_total{0}, m_fromCache{0};
    std::atomic<int> m_active{0};
};
