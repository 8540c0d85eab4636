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
// to hold, or whose results grow too large (memory stays flat however long
// the clip; while the groups in flight hold many results, only the group to
// be handed on next goes on working). Pictures are numbered by a forecast (every frame from the first
// key frame on gives one) that is checked as the groups are handed on, or,
// for a range, by the clip's record index as the sequential range walk
// numbers them. A group whose key frame does not carry the stream headers
// gets the last key frame before it that may carry them, decoded first for
// its headers only.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "app/cli/picture_walk.h"
#include "app/cli/work_pool.h"
#include "app/clipfiles/header_sniff.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

namespace {

// A group's limits: longer groups are decoded sequentially.
constexpr size_t kMaxGroupRecords = 1024;
constexpr size_t kMaxGroupBytes = 64u << 20;
constexpr size_t kMaxGroupWorkBytes = 64u << 20;
// Results held by the groups in flight beyond which only the group to be
// handed on next goes on working.
constexpr size_t kMaxHeldWorkBytes = 16u << 20;

struct GROUP_PICTURE {
    WALK_PICTURE picture;  // header pointing at the copy below
    FRAME_HEADER header;
    PICTURE_WORK work;
    PICTURE_WALK_COUNTS counts;  // the group's, up to this picture
};

struct PICTURE_GROUP {
    std::vector<WALK_RECORD> records;
    std::shared_ptr<const WALK_RECORD> headers;  // decoded first, for its stream headers only
    std::vector<long long> numbers;  // each record's picture number, or -1: by the forecast
    bool numbered = false;           // numbers are the records' own
    size_t bytes = 0;
    long long seq = 0;       // its place in the walk
    long long base = 0;      // the forecast number of its first picture
    long long forecast = 0;  // pictures it should give
    // The worker's results, read once done is set.
    std::vector<GROUP_PICTURE> pictures;
    PICTURE_WALK_COUNTS counts;
    size_t workBytes = 0;
    bool firstDecoded = false;
    bool tooLarge = false;  // the results outgrew their limit
    bool done = false;      // under the walk's lock
};
using GroupPtr = std::shared_ptr<PICTURE_GROUP>;

WALK_RECORD CopyRecord(const WALK_RECORD& r)
{
    WALK_RECORD copy;
    copy.rec = r.rec;
    copy.block.capacity = r.rec.payloadLength;
    copy.block.data = std::make_unique<uint8_t[]>(copy.block.capacity);
    if (r.rec.payloadLength)
        std::memcpy(copy.block.data.get(), r.rec.payload, r.rec.payloadLength);
    copy.rec.payload = copy.block.data.get();
    return copy;
}

}  // namespace

bool CPictureWalker::RunExportGroups(const std::string& path, int threads, const WorkFn& work,
                                     const EmitFn& emit, WALK_END* end, long long* emitted)
{
    CClipWalker walker;
    std::mutex lock;
    std::condition_variable doneChanged;
    const PictureFormat format = m_loop.Format();
    std::condition_variable roomChanged;
    // Under the lock: the results of the groups in flight, and the group to
    // be handed on next.
    size_t heldWork = 0;
    long long headSeq = 0;

    // One loop per thread, made by its thread when first needed and started
    // afresh for each group.
    std::vector<std::unique_ptr<CFrameDecodeLoop>> loops(static_cast<size_t>(threads));
    // Each thread's last header record and the stream headers it gave.
    std::vector<std::pair<std::shared_ptr<const WALK_RECORD>, STREAM_HEADERS>> known(static_cast<size_t>(threads));
    CWorkPool<GroupPtr> pool(threads, size_t(threads), [&](GroupPtr& g, int thread) {
        std::unique_ptr<CFrameDecodeLoop>& mine = loops[size_t(thread)];
        if (mine)
            mine->Restart();
        else
            mine = std::make_unique<CFrameDecodeLoop>(format);
        CFrameDecodeLoop& loop = *mine;
        if (g->headers) {
            auto& [record, headers] = known[size_t(thread)];
            if (record != g->headers) {
                record = g->headers;
                headers = loop.TakeStreamHeaders(record->rec);
            } else {
                loop.SetStreamHeaders(headers);
            }
        }
        for (size_t i = 0; i < g->records.size(); ++i) {
            const WALK_RECORD& r = g->records[i];
            const bool decoded = g->counts.Count(loop.DecodeRecord(r.rec));
            if (i == 0)
                g->firstDecoded = decoded;
            if (decoded) {
                WALK_PICTURE p;
                p.n = g->numbers[i] >= 0 ? g->numbers[i] : g->base + g->counts.pictures;
                p.index = r.rec.recordIndex;
                p.time = r.rec.header.time;
                p.camera = r.rec.header.camera;
                p.header = &r.rec.header;
                p.width = loop.Width();
                p.height = loop.Height();
                {
                    std::unique_lock<std::mutex> lk(lock);
                    roomChanged.wait(lk, [&] { return heldWork <= kMaxHeldWorkBytes || g->seq == headSeq; });
                }
                PICTURE_WORK made = work(p, loop, thread);
                ++g->counts.pictures;
                g->workBytes += made.bytes.size();
                {
                    std::lock_guard<std::mutex> lk(lock);
                    heldWork += made.bytes.size();
                }
                g->pictures.push_back({p, r.rec.header, std::move(made), g->counts});
                if (g->workBytes > kMaxGroupWorkBytes) {
                    g->tooLarge = true;
                    break;
                }
            }
        }
        for (WALK_RECORD& r : g->records)
            walker.Recycle(std::move(r.block));
        g->records.clear();
        g->numbers.clear();
        g->headers.reset();
        std::lock_guard<std::mutex> lk(lock);
        g->done = true;
        doneChanged.notify_all();
    });

    std::deque<GroupPtr> inFlight;
    bool sequential = false;      // the rest goes to the sequential decode
    bool stopped = false;         // emit wants no more
    bool first = true, lastFailed = false;
    long long forecast = 0;       // the next group's first picture
    long long nextSeq = 0;
    // Hands on the head group once done; false when none was ready.
    auto emitHead = [&](bool wait) {
        GroupPtr g = inFlight.front();
        {
            std::unique_lock<std::mutex> lk(lock);
            if (!g->done && !wait)
                return false;
            doneChanged.wait(lk, [&] { return g->done; });
            heldWork -= g->workBytes;
            headSeq = g->seq + 1;
        }
        roomChanged.notify_all();
        inFlight.pop_front();
        if (stopped)
            return true;
        const bool numbered = g->numbered;
        if (sequential || (!first && (!g->firstDecoded || lastFailed)) || g->tooLarge ||
            (!numbered && !g->pictures.empty() && g->base != *emitted)) {
            sequential = true;
            return true;
        }
        first = false;
        lastFailed = g->counts.failed != 0;
        m_fileSize = walker.Reader().FileSize();
        for (GROUP_PICTURE& gp : g->pictures) {
            if (!numbered)
                gp.picture.n = *emitted;
            *emitted = gp.picture.n + 1;
            gp.picture.ipCamera = walker.Reader().IpCamera();
            gp.picture.header = &gp.header;
            if (!emit(gp.picture, gp.work)) {
                m_counts.Add(gp.counts);
                stopped = true;
                return true;
            }
        }
        m_counts.Add(g->counts);
        return true;
    };
    auto submit = [&](GroupPtr& g) {
        while (inFlight.size() >= size_t(threads) * 2)
            emitHead(true);
        while (!inFlight.empty() && emitHead(false)) {
        }
        if (!sequential && !stopped) {
            g->seq = nextSeq++;
            g->base = forecast;
            forecast += g->forecast;
            inFlight.push_back(g);
            pool.Submit(std::move(g));
        }
        g = std::make_shared<PICTURE_GROUP>();
    };

    GroupPtr current = std::make_shared<PICTURE_GROUP>();
    std::shared_ptr<const WALK_RECORD> lastHeaders;  // the last key frame that may carry stream headers
    const auto take = [&](WALK_RECORD&& r, long long number) {
        if (number == CClipWalker::kHeadersOnly) {
            lastHeaders = std::make_shared<const WALK_RECORD>(std::move(r));
            return;
        }
        if (sequential || stopped) {
            walker.Recycle(std::move(r.block));
            return;
        }
        if (r.rec.header.kind == FRAME_KEY && !current->records.empty())
            submit(current);
        const bool carries = r.rec.header.kind == FRAME_KEY &&
                             PayloadMayCarryStreamHeaders(r.rec.payload, r.rec.payloadLength, r.rec.family);
        if (current->records.empty() && !carries)
            current->headers = lastHeaders;
        if (carries)
            lastHeaders = std::make_shared<const WALK_RECORD>(CopyRecord(r));
        if (r.rec.header.kind == FRAME_KEY || current->forecast > 0)
            ++current->forecast;
        current->bytes += r.rec.payloadLength;
        current->records.push_back(std::move(r));
        current->numbers.push_back(number);
        current->numbered = number >= 0;
        if (current->records.size() > kMaxGroupRecords || current->bytes > kMaxGroupBytes) {
            sequential = true;
            for (WALK_RECORD& held : current->records)
                walker.Recycle(std::move(held.block));
            current->records.clear();
        }
    };
    if (m_from > 0 || m_to != LLONG_MAX)
        walker.RunPicturesTaking(path, m_from, m_to, take);
    else
        walker.RunTaking(path, [&](WALK_RECORD&& r) { take(std::move(r), -1); });
    if (!current->records.empty() && !sequential && !stopped)
        submit(current);
    while (!inFlight.empty())
        emitHead(true);
    pool.Finish();
    *end = walker.End();
    return !sequential;
}

WALK_END CPictureWalker::RunParallel(const std::string& path, int threads, const WorkFn& work,
                                     const EmitFn& emit, long long from, long long to)
{
    // Pictures outside the range are decoded but neither worked on nor handed on.
    const WorkFn inRangeWork = [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop, int thread) {
        return p.n < from || p.n > to ? PICTURE_WORK{} : work(p, loop, thread);
    };
    const EmitFn inRangeEmit = [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
        if (p.n > to)
            return false;
        return p.n < from || emit(p, made);
    };
    const PictureFn inline_ = [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        PICTURE_WORK made = work(p, loop, 0);
        return emit(p, made);
    };
    if (threads <= 1 || IsAviClip(path))
        return Run(path, inline_, from, to);
    QuietDecoders();
    m_counts = {};
    m_fileSize = 0;
    m_from = from;
    m_to = to;
    m_avi = false;
    m_fellBack = false;
    WALK_END end;
    long long emitted = 0;
    if (RunExportGroups(path, threads, inRangeWork, inRangeEmit, &end, &emitted))
        return end;
    m_fellBack = true;
    // The sequential decode from the start (of the range), handing on only
    // the pictures not yet handed on.
    return Run(path, [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        return p.n < emitted || inline_(p, loop);
    }, from, to);
}
