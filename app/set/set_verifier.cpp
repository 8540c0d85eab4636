// CSetVerifier.
#include "app/set/set_verifier.h"

#include <algorithm>

#include "app/cache/file_identity.h"
#include "app/set/check_cache.h"
#include "app/set/clip_check.h"
#include "app/set/clip_set_model.h"
#include "platform/thread_priority.h"

CSetVerifier::CSetVerifier(CClipSet& set, ChangeFn onChange) : m_set(set), m_onChange(std::move(onChange)) {}

void CSetVerifier::Start(int threads)
{
    Cancel();
    m_stop = false;
    m_next = 0;
    m_done = 0;
    m_fromCache = 0;
    m_total = m_set.Size();
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(m_total, 1)));
    m_running = m_total > 0;
    m_active = threads;
    for (int t = 0; t < threads; ++t)
        m_threads.emplace_back([this] { Work(); });
}

void CSetVerifier::Cancel()
{
    m_stop = true;
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    m_running = false;
}

void CSetVerifier::Wait()
{
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    m_running = false;
}

void CSetVerifier::Work()
{
    LowerThisThreadPriority();
    for (size_t i; !m_stop && (i = m_next++) < m_total;)
        CheckOne(i);
    if (--m_active == 0)
        m_running = false;
}

void CSetVerifier::CheckOne(size_t i)
{
    const std::string path = m_set.Clip(i).path;
    auto changed = [&] {
        if (m_onChange)
            m_onChange(i);
    };
    FILE_IDENTITY identity;
    std::string error;
    if (!ReadFileIdentity(path, &identity, &error)) {
        CLIP_CHECK failed;
        failed.state = ClipIntegrity::Damaged;
        failed.error = error;
        m_set.SetCheck(i, failed, false, false);
        ++m_done;
        changed();
        return;
    }
    CACHED_CHECK cached;
    const bool haveCached = LoadCachedCheck(path, &cached);
    if (haveCached && SameFile(cached.identity, identity)) {
        m_set.SetCheck(i, cached.check, false, true);
        ++m_fromCache;
        ++m_done;
        changed();
        return;
    }

    m_set.SetChecking(i, 0);
    changed();
    int shown = 0;
    CLIP_CHECK result;
    const bool finished = CheckClip(path, &m_stop,
                                    [&](uint64_t done, uint64_t total) {
                                        const int percent = total ? int(done * 100 / total) : 0;
                                        if (percent != shown) {
                                            shown = percent;
                                            m_set.SetChecking(i, percent);
                                            changed();
                                        }
                                    },
                                    &result);
    if (!finished) {
        m_set.ClearChecking(i);
        changed();
        return;
    }
    // A file that changed while it was read keeps no cached result.
    FILE_IDENTITY after;
    if (ReadFileIdentity(path, &after, &error) && SameFile(identity, after))
        StoreCachedCheck(path, {identity, result}, &error);
    m_set.SetCheck(i, result, haveCached, false);
    ++m_done;
    changed();
}
