// CheckClipFrames: the whole-clip walks with the per-frame checks.
#include "app/walk/frame_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/integrity.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/work_pool.h"

namespace {

// Progress every this many frames.
constexpr uint64_t kProgressEvery = 64;

// The counts of an export clip's checks, from any of the checking threads.
struct EXPORT_COUNTS {
    // The counters are atomic because several pool threads count at once; the failure list is
    // guarded by lock instead.
    std::atomic<int64_t> key{0}, delta{0}, unchecked{0};
    std::mutex lock;
    std::vector<CLIP_FRAME_CHECKS::FAILURE> failures;

    // Checks one record against its check block and check value, using the reader's key check
    // block size and format version; frame is the record's 0-based video frame number.
    void Count(const FRAME_RECORD& r, const CExportReader& reader, uint64_t frame)
    {
        const FrameCheck c = CheckExportFrame(r.header, r.payload, r.payloadLength, r.checkBlock, r.checkValue,
                                              reader.KeyCheckBlockSize(), reader.FormatVersion());
        // Frames without a check value are counted apart and never counted as key or delta.
        if (c == FrameCheck::Unchecked) {
            ++unchecked;
            return;
        }
        // Key frames go to key (reported as first), every other checked kind to delta (reported as
        // second).
        ++(r.header.kind == FRAME_KEY ? key : delta);
        if (c == FrameCheck::Fail) {
            std::lock_guard<std::mutex> lk(lock);
            failures.push_back({uint32_t(frame), int64_t(r.recordIndex)});
        }
    }
};

// Carries the frame number fixed at submit time, because the shared frame counter moves on while
// the pool is still checking earlier items.
struct CHECK_ITEM {
    uint64_t frame = 0;
    WALK_RECORD record;
};

void CheckExport(const std::string& path, const FRAME_CHECK_OPTIONS& o, CLIP_FRAME_CHECKS* result)
{
    EXPORT_COUNTS counts;
    CClipWalker walker;
    walker.SetStop(o.stop);
    // Counts the video records handed over; progress() advances it after each one, so each record
    // sees its own 0-based number (the first sees 0, then frame becomes 1).
    uint64_t frame = 0;
    auto progress = [&] {
        // Every 64th record, the reader's byte position is reported against the file size.
        if (++frame % kProgressEvery == 0 && o.progress)
            o.progress(walker.Reader().Position(), walker.Reader().FileSize());
    };
    // Audio is not checked: its callback is empty.
    if (o.threads <= 1) {
        walker.Run(
            path,
            [&](const FRAME_RECORD& r) {
                counts.Count(r, walker.Reader(), frame);
                progress();
            },
            {});
    } else {
        // The walker reads on this thread; the checks run on the pool. The
        // reader hands over 64 records at a time: room for a whole batch
        // keeps the pool busy while the next one is read, and bounds the
        // frames in flight to about two batches.
        CWorkPool<CHECK_ITEM> pool(o.threads, 64 + 4 * size_t(o.threads), [&](CHECK_ITEM& item, int) {
            // After the check, the block goes back to the walker's spare list from this pool
            // thread; Recycle takes a lock.
            counts.Count(item.record.rec, walker.Reader(), item.frame);
            walker.Recycle(std::move(item.record.block));
        });
        walker.RunTaking(path, [&](WALK_RECORD&& r) {
            // frame is copied into the item before progress() advances it.
            pool.Submit({frame, std::move(r)});
            progress();
        });
        // Waits until every queued item has been checked before the counts are read.
        pool.Finish();
    }
    // Pool threads finish in any order, so failures are put back in frame order here.
    std::sort(counts.failures.begin(), counts.failures.end(),
              [](const auto& a, const auto& b) { return a.frame < b.frame; });
    result->first = counts.key;
    result->second = counts.delta;
    result->unchecked = counts.unchecked;
    result->failures = std::move(counts.failures);
    result->end = walker.End();
}

void CheckAvi(const std::string& path, const FRAME_CHECK_OPTIONS& o, CLIP_FRAME_CHECKS* result)
{
    result->avi = true;
    struct stat st {};
    // When stat fails the size is 0, and progress then reports 0 of 0.
    const uint64_t size = ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    CAviClipWalker walker;
    walker.SetStop(o.stop);
    walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        AVI_PREPARED_FRAME frame;
        const AviFramePrep prep =
            PrepareAviFrame(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), true, &frame);
        // A chunk with no picture or no check value counts as unchecked; MD5 checks count as
        // first, any other check kind as second.
        if (prep == AviFramePrep::NoPicture || frame.parsed.check == AviCheck::None) {
            ++result->unchecked;
        } else {
            ++(frame.parsed.check == AviCheck::Md5 ? result->first : result->second);
            if (prep == AviFramePrep::CheckFailed)
                result->failures.push_back({f.index, -1});
        }
        if (o.progress && walker.FrameCount() && (f.index + 1) % kProgressEvery == 0)
            o.progress(size * (uint64_t(f.index) + 1) / walker.FrameCount(), size);
    });
    result->end = walker.End();
}

}  // namespace

bool CheckClipFrames(const std::string& path, const FRAME_CHECK_OPTIONS& options, CLIP_FRAME_CHECKS* result)
{
    *result = CLIP_FRAME_CHECKS{};
    if (IsAviClip(path))
        CheckAvi(path, options, result);
    else
        CheckExport(path, options, result);
    // A stop flag found true here, even after the walk reached its end, discards the whole result.
    if (options.stop && options.stop->load()) {
        *result = CLIP_FRAME_CHECKS{};
        return false;
    }
    return true;
}
