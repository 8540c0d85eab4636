// CClipDigest: the SHA-256 of the open clip, computed once per open on a
// thread of its own (a large clip takes a while), for the snapshot's comment.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CClipDigest {
public:
    CClipDigest() = default;
    ~CClipDigest() { Stop(); }
    CClipDigest(const CClipDigest&) = delete;
    CClipDigest& operator=(const CClipDigest&) = delete;

    // Starts hashing path; one under way for another path is cancelled.
    void Start(const std::string& path);
    // The SHA-256 (lowercase hex) of path, "" when it cannot be read. Waits
    // for the hash under way, or starts one when it is of another path;
    // pump is called while waiting. Window's thread only, as Start.
    std::string Sha256(const std::string& path, const std::function<void()>& pump);
    // Finished hashes so far (tests: once per open).
    int Computed() const { return m_computed.load(); }
    // The hash started last has ended (finished, failed or cancelled).
    bool Done() const { return m_done.load(); }
    // Cancels the hash under way and waits for its thread: the clip is
    // closed on return.
    void Stop();

private:

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_computed{0};
    std::string m_path;    // of the hash started last; the window's thread's own
    std::mutex m_mutex;    // guards m_sha256
    std::string m_sha256;
};
