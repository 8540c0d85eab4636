// CClipDigest.
#include "app/ui/clip_digest.h"

#include <chrono>

#include "app/export/file_digest.h"

void CClipDigest::Stop()
{
    // Set before joining so that DigestFile, which is handed this flag, can end early and the join
    // does not wait for a whole large file.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CClipDigest::Start(const std::string& path)
{
    // Ends any earlier worker first, so only one thread writes m_sha256, and m_thread is never
    // assigned while joinable, which would call std::terminate.
    Stop();
    m_path = path;
    m_cancel = false;
    m_done = false;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_sha256.clear();
    }
    m_thread = std::thread([this, path] {
        FILE_DIGESTS digests;
        std::string error;
        const bool ok = DigestFile(path, &digests, &error, &m_cancel);
        if (ok) {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_sha256 = digests.sha256;
            ++m_computed;
        }
        m_done = true;
    });
}

std::string CClipDigest::Sha256(const std::string& path, const std::function<void()>& pump)
{
    if (path.empty())
        return std::string();
    // A hash that ended by cancellation left no result, so it is started again; a finished or
    // failed hash of the same path is reused as it is.
    if (path != m_path || (m_done.load() && m_cancel.load()))
        Start(path);
    while (!m_done.load()) {
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_sha256;
}
