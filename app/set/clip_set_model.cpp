// CClipSet.
#include "app/set/clip_set_model.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/set/check_cache.h"
#include "app/set/clip_header.h"
#include "app/set/clip_listing.h"

std::string IntegrityText(const SET_CLIP& clip)
{
    switch (clip.check.state) {
    case ClipIntegrity::NotChecked: return "not checked";
    // Shows the progress percent kept beside the check, e.g. "checking 40%".
    case ClipIntegrity::Checking: return "checking " + std::to_string(clip.progress) + "%";
    case ClipIntegrity::Intact: return "intact";
    case ClipIntegrity::FramesFailed:
        // Singular for exactly one frame, otherwise the count, e.g. "3 frames failed".
        return clip.check.failedFrames.size() == 1 ? std::string("1 frame failed")
                                                   : std::to_string(clip.check.failedFrames.size()) + " frames failed";
    case ClipIntegrity::Damaged: return "damaged";
    }
    // Reached only for a value outside the enumeration.
    return {};
}

const char* IntegrityKey(ClipIntegrity state)
{
    switch (state) {
    case ClipIntegrity::NotChecked: return "not_checked";
    case ClipIntegrity::Checking: return "checking";
    case ClipIntegrity::Intact: return "intact";
    case ClipIntegrity::FramesFailed: return "frames_failed";
    case ClipIntegrity::Damaged: return "damaged";
    }
    return "not_checked";
}

void CClipSet::Load(const std::vector<std::string>& arguments, bool recursive, int threads)
{
    std::vector<std::string> empty;
    const std::vector<std::string> files = ListClipFiles(arguments, recursive, &empty);
    // Each slot is pre-sized and written by just one worker, so header reading needs no lock; the
    // set's mutex is taken only to publish the result.
    std::vector<SET_CLIP> clips(files.size());
    std::vector<std::string> errors(files.size());
    // Uses char rather than bool, so workers writing neighbouring slots never share one storage
    // word.
    std::vector<char> ok(files.size(), 0);
    // Each index is handed out once by the atomic counter; a worker stops when the counter passes
    // the file count.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < files.size();) {
            ok[i] = ReadClipHeader(files[i], &clips[i], &errors[i]);
            CACHED_CHECK cached;
            // A cached check is used only for a readable clip whose size, time and inode still
            // agree; the edge hash is not compared here.
            if (ok[i] && LoadCachedCheck(files[i], &cached) && StatMatches(files[i], cached.identity)) {
                clips[i].check = std::move(cached.check);
                clips[i].fromCache = true;
            }
        }
    };
    // The default is half the hardware threads, kept within 1..4: 12 gives 4, and 0 (unknown)
    // gives 1.
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    // Never more workers than files, and at least one even for an empty list.
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(files.size(), 1)));
    std::vector<std::thread> pool;
    // Starts threads − 1 extra threads, since the calling thread is the last worker.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();

    // Kept and rejected files keep listing order; only the kept ones are sorted.
    std::vector<SET_CLIP> kept;
    std::vector<NOT_A_CLIP> rejected;
    for (size_t i = 0; i < files.size(); ++i) {
        if (ok[i])
            kept.push_back(std::move(clips[i]));
        else
            rejected.push_back({files[i], errors[i]});
    }
    SortClips(kept);
    std::lock_guard<std::mutex> lk(m_lock);
    m_clips = std::move(kept);
    m_notClips = std::move(rejected);
    m_emptyFolders = std::move(empty);
    // Both counters move, and every clip is stamped with the new generation, so ChangedSince from
    // any older generation reports all of them.
    ++m_generation;
    ++m_listGeneration;
    for (SET_CLIP& c : m_clips)
        c.stamp = m_generation;
}

size_t CClipSet::Size() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_clips.size();
}

SET_CLIP CClipSet::Clip(size_t i) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    // Out of range gives an empty SET_CLIP instead of failing.
    return i < m_clips.size() ? m_clips[i] : SET_CLIP{};
}

std::vector<SET_CLIP> CClipSet::Clips() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_clips;
}

std::vector<NOT_A_CLIP> CClipSet::NotClips() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_notClips;
}

std::vector<std::string> CClipSet::EmptyFolders() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_emptyFolders;
}

std::vector<CAMERA_LANE> CClipSet::Lanes(int64_t joinMs) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    // Lane indices refer to positions in m_clips and hold only until the next Load.
    return BuildLanes(m_clips, joinMs);
}

uint64_t CClipSet::Generation() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_generation;
}

uint64_t CClipSet::ListGeneration() const
{
    std::lock_guard<std::mutex> lk(m_lock);
    return m_listGeneration;
}

// Appends to changed without clearing it. The indices are valid only while ListGeneration is
// unchanged; the returned generation is what to pass next time.
uint64_t CClipSet::ChangedSince(uint64_t generation, std::vector<std::pair<size_t, SET_CLIP>>* changed) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    for (size_t i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].stamp > generation)
            changed->emplace_back(i, m_clips[i]);
    return m_generation;
}

void CClipSet::SetChecking(size_t i, int percent)
{
    std::lock_guard<std::mutex> lk(m_lock);
    if (i >= m_clips.size())
        return;
    m_clips[i].check.state = ClipIntegrity::Checking;
    // Percent is clamped, so 130 is stored as 100; an index out of range is ignored.
    m_clips[i].progress = std::clamp(percent, 0, 100);
    m_clips[i].stamp = ++m_generation;
}

void CClipSet::SetCheck(size_t i, const CLIP_CHECK& check, bool changed, bool fromCache)
{
    std::lock_guard<std::mutex> lk(m_lock);
    if (i >= m_clips.size())
        return;
    m_clips[i].check = check;
    m_clips[i].progress = 100;
    // Changed is sticky: once set, it stays until the next Load.
    m_clips[i].changed = m_clips[i].changed || changed;
    m_clips[i].fromCache = fromCache;
    m_clips[i].stamp = ++m_generation;
}

void CClipSet::ClearChecking(size_t i)
{
    std::lock_guard<std::mutex> lk(m_lock);
    // Acts only while the clip is Checking, so a result that arrived first is not wiped; it
    // restores the default NotChecked CLIP_CHECK.
    if (i >= m_clips.size() || m_clips[i].check.state != ClipIntegrity::Checking)
        return;
    m_clips[i].check = CLIP_CHECK{};
    m_clips[i].progress = 0;
    m_clips[i].stamp = ++m_generation;
}

long CClipSet::NextOfCamera(size_t i, int64_t* gapMs) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    if (i >= m_clips.size())
        return -1;
    const SET_CLIP& c = m_clips[i];
    long best = -1;
    for (size_t k = 0; k < m_clips.size(); ++k) {
        const SET_CLIP& n = m_clips[k];
        if (k == i || n.cameraName != c.cameraName || !n.haveTime)
            continue;
        // Later starts only; among equal starts the one after i in the list.
        if (n.startMs < c.startMs || (n.startMs == c.startMs && k < i))
            continue;
        // E.g. clip i at [1000, 5000) and candidates starting 6000 and 8000: 6000 wins and gapMs
        // is 1000. Among equal best starts the lower index is kept.
        if (best < 0 || n.startMs < m_clips[size_t(best)].startMs)
            best = long(k);
    }
    if (best >= 0 && gapMs)
        *gapMs = m_clips[size_t(best)].startMs - c.EndMs();
    return best;
}

long CClipSet::ClipAt(const std::string& camera, int64_t ms) const
{
    std::lock_guard<std::mutex> lk(m_lock);
    long covering = -1, after = -1;
    for (size_t k = 0; k < m_clips.size(); ++k) {
        const SET_CLIP& c = m_clips[k];
        if (c.cameraName != camera || !c.haveTime)
            continue;
        // Ends are exclusive, so ms equal to EndMs falls to the next clip. With [0, 10000) and
        // [5000, 15000), 7000 picks the second, and >= makes the later index win on equal starts.
        if (c.startMs <= ms && ms < c.EndMs()) {
            if (covering < 0 || c.startMs >= m_clips[size_t(covering)].startMs)
                covering = long(k);
        } else if (c.startMs > ms && (after < 0 || c.startMs < m_clips[size_t(after)].startMs)) {
            after = long(k);
        }
    }
    return covering >= 0 ? covering : after;
}

long CClipSet::Find(const std::string& path) const
{
    // Exact string comparison; the first match is returned.
    std::lock_guard<std::mutex> lk(m_lock);
    for (size_t k = 0; k < m_clips.size(); ++k)
        if (m_clips[k].path == path)
            return long(k);
    return -1;
}

bool SameClips(const std::vector<SET_CLIP>& a, const std::vector<SET_CLIP>& b)
{
    if (a.size() != b.size())
        return false;
    // Compares only paths, position by position.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path)
            return false;
    return true;
}
