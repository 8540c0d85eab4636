// CPictureWalker::RunParallel: an export clip split at its key frames, each
// group decoded by a fresh decode loop on a pool thread, the pictures handed
// on in file order.
//
// A group decoded from its key frame by a fresh decoder gives the pictures
// the sequential decode gives when the key frame starts the picture anew,
// as an IDR picture or an MJPEG frame does. Where that cannot be relied on
// the walk falls back to the sequential decode for the rest of the clip:
// a group whose first frame is not decoded (not a key frame the decoder
// takes as a start), a group after one with a failed frame (the decoder's
// state after a failure may reach past the key frame), and a group too long
// to hold (memory stays flat however long the clip).
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "app/cli/picture_walk.h"
#include "app/cli/work_pool.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

namespace {

// A group's limits: longer groups are decoded sequentially.
constexpr size_t kMaxGroupRecords = 1024;
constexpr size_t kMaxGroupBytes = 64u << 20;

struct GROUP_PICTURE {
    WALK_PICTURE picture;  // header and info null
    std::string text;
};

struct PICTURE_GROUP {
    std::vector<WALK_RECORD> records;
    size_t bytes = 0;
    // The worker's results, read once done is set.
    std::vector<GROUP_PICTURE> pictures;
    PICTURE_WALK_COUNTS counts;
    bool firstDecoded = false;
    bool done = false;  // under the walk's lock
};
using GroupPtr = std::shared_ptr<PICTURE_GROUP>;

}  // namespace

bool CPictureWalker::RunExportGroups(const std::string& path, int threads, const WorkFn& work,
                                     const EmitFn& emit, WALK_END* end, long long* emitted)
{
    CClipWalker walker;
    std::mutex lock;
    std::condition_variable doneChanged;
    const PictureFormat format = m_loop.Format();

    // One loop per thread, made by its thread when first needed and started
    // afresh for each group.
    std::vector<std::unique_ptr<CFrameDecodeLoop>> loops(static_cast<size_t>(threads));
    CWorkPool<GroupPtr> pool(threads, size_t(threads), [&](GroupPtr& g, int thread) {
        std::unique_ptr<CFrameDecodeLoop>& mine = loops[size_t(thread)];
        if (mine)
            mine->Restart();
        else
            mine = std::make_unique<CFrameDecodeLoop>(format);
        CFrameDecodeLoop& loop = *mine;
        for (size_t i = 0; i < g->records.size(); ++i) {
            const WALK_RECORD& r = g->records[i];
            const bool decoded = g->counts.Count(loop.DecodeRecord(r.rec));
            if (i == 0)
                g->firstDecoded = decoded;
            if (decoded) {
                WALK_PICTURE p;
                p.index = r.rec.recordIndex;
                p.time = r.rec.header.time;
                p.camera = r.rec.header.camera;
                p.header = &r.rec.header;
                p.width = loop.Width();
                p.height = loop.Height();
                std::string text = work(p, loop);
                p.header = nullptr;
                g->pictures.push_back({p, std::move(text)});
                ++g->counts.pictures;
            }
        }
        for (WALK_RECORD& r : g->records)
            walker.Recycle(std::move(r.block));
        g->records.clear();
        std::lock_guard<std::mutex> lk(lock);
        g->done = true;
        doneChanged.notify_all();
    });

    std::deque<GroupPtr> inFlight;
    bool sequential = false;      // the rest goes to the sequential decode
    bool first = true, lastFailed = false;
    // Hands on the head group once done; false when none was ready.
    auto emitHead = [&](bool wait) {
        GroupPtr g = inFlight.front();
        {
            std::unique_lock<std::mutex> lk(lock);
            if (!g->done && !wait)
                return false;
            doneChanged.wait(lk, [&] { return g->done; });
        }
        inFlight.pop_front();
        if (sequential || (!first && (!g->firstDecoded || lastFailed))) {
            sequential = true;
            return true;
        }
        first = false;
        lastFailed = g->counts.failed != 0;
        m_fileSize = walker.Reader().FileSize();
        for (GROUP_PICTURE& gp : g->pictures) {
            gp.picture.n = (*emitted)++;
            gp.picture.ipCamera = walker.Reader().IpCamera();
            emit(gp.picture, gp.text);
        }
        m_counts.Add(g->counts);
        return true;
    };
    auto submit = [&](GroupPtr& g) {
        while (inFlight.size() >= size_t(threads) * 2)
            emitHead(true);
        while (!inFlight.empty() && emitHead(false)) {
        }
        if (!sequential) {
            inFlight.push_back(g);
            pool.Submit(std::move(g));
        }
        g = std::make_shared<PICTURE_GROUP>();
    };

    GroupPtr current = std::make_shared<PICTURE_GROUP>();
    walker.RunTaking(path, [&](WALK_RECORD&& r) {
        if (sequential) {
            walker.Recycle(std::move(r.block));
            return;
        }
        if (r.rec.header.kind == FRAME_KEY && !current->records.empty())
            submit(current);
        current->bytes += r.rec.payloadLength;
        current->records.push_back(std::move(r));
        if (current->records.size() > kMaxGroupRecords || current->bytes > kMaxGroupBytes) {
            sequential = true;
            for (WALK_RECORD& held : current->records)
                walker.Recycle(std::move(held.block));
            current->records.clear();
        }
    });
    if (!current->records.empty() && !sequential)
        submit(current);
    while (!inFlight.empty())
        emitHead(true);
    pool.Finish();
    *end = walker.End();
    return !sequential;
}

WALK_END CPictureWalker::RunParallel(const std::string& path, int threads, const WorkFn& work,
                                     const EmitFn& emit)
{
    const PictureFn inline_ = [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        emit(p, work(p, loop));
        return true;
    };
    if (threads <= 1 || IsAviClip(path))
        return Run(path, inline_);
    QuietDecoders();
    m_counts = {};
    m_fileSize = 0;
    m_avi = false;
    WALK_END end;
    long long emitted = 0;
    if (RunExportGroups(path, threads, work, emit, &end, &emitted))
        return end;
    // The sequential decode from the start, handing on only the pictures
    // not yet handed on.
    return Run(path, [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        return p.n < emitted || inline_(p, loop);
    });
}
