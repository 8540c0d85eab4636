// CPictureWalker::RunParallel: an export clip split at its key frames, each
// group decoded by a decode loop started afresh on a pool thread, the
// pictures handed on in file order.
//
// A group decoded from its key frame by a fresh decoder gives the pictures
// the sequential decode gives when the key frame starts the picture anew,
// as an IDR picture does. Where that cannot be relied on the walk falls back
// to the sequential decode for the rest of the clip: a group whose first
// frame is not decoded (not a key frame the decoder takes as a start), a
// group after one with a failed frame (the decoder's state after a failure
// may reach past the key frame), and a group too long to hold, or whose
// results grow too large (memory stays flat however long the clip; while the
// groups in flight hold many results, only the group to be handed on next
// goes on working).
//
// A damaged frame (one that fails its check value) can reach past the next
// key frame too, and an MPEG-4 key frame that is itself damaged is patched
// from the decoder's last picture: the group after a damaged one, and an
// MPEG-4 group whose key frame does not pass its check, fall back as well.
// Motion JPEG frames are all key frames, yet a damaged one keeps the rows it
// cannot decode from the decoder's last picture. They go in runs; a run's
// worker first decodes the frame before the run, and the run is taken only
// when that picture is the very picture the previous run ended with (so the
// decoder stands as the sequential one does), else the walk falls back.
// A group whose key frame does not carry the stream headers gets the last
// key frame before it that may carry them, decoded first for its headers
// only. Pictures carry their frame numbers from the reading: every video
// record counts.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "app/cli/picture_walk.h"
#include "app/walk/work_pool.h"
#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/header_sniff.h"
#include "app/clipfiles/integrity.h"
#include "app/clipfiles/md5.h"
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
// Motion JPEG frames per run.
constexpr size_t kMjpegRun = 8;

// The fingerprint of a decoded picture as the loop holds it.
using PRINT = std::array<uint8_t, 16>;
PRINT Fingerprint(const CFrameDecodeLoop& loop)
{
    PRINT p{};
    ComputeMd5(loop.Picture(), loop.PictureSize(), p.data());
    return p;
}

bool IsMjpeg(const FRAME_RECORD& r)
{
    return CFrameDecodeLoop::CodecOf(r) == CODEC_MJPEG;
}

// Codings whose decoder patches a damaged key frame from earlier pictures.
bool KeyMayBorrow(const FRAME_RECORD& r)
{
    const int codec = CFrameDecodeLoop::CodecOf(r);
    return codec == CODEC_FAMILY2 || codec == CODEC_MPEG4;
}

// A record with a payload of its own.
WALK_RECORD CopyRecord(const FRAME_RECORD& from)
{
    WALK_RECORD r;
    r.rec = from;
    r.block.capacity = std::max<size_t>(from.payloadLength, 1);
    r.block.data = std::make_unique<uint8_t[]>(r.block.capacity);
    if (from.payloadLength)
        std::memcpy(r.block.data.get(), from.payload, from.payloadLength);
    r.rec.payload = r.block.data.get();
    return r;
}

struct GROUP_PICTURE {
    WALK_PICTURE picture;  // header pointing at the copy below
    FRAME_HEADER header;
    PICTURE_WORK work;
    PICTURE_WALK_COUNTS counts;  // the group's, up to this picture
};

struct PICTURE_GROUP {
    std::vector<WALK_RECORD> records;
    std::vector<long long> frames;  // each record's frame number
    std::shared_ptr<const WALK_RECORD> headers;  // decoded first, for its stream headers only
    bool mjpeg = false;             // a run of Motion JPEG frames
    bool hasWarm = false;           // warm holds the frame before the run
    WALK_RECORD warm;
    size_t bytes = 0;
    long long seq = 0;  // its place in the walk
    // The worker's results, read once done is set.
    std::vector<GROUP_PICTURE> pictures;
    PICTURE_WALK_COUNTS counts;
    size_t workBytes = 0;
    bool firstDecoded = false;
    bool keyChecked = false;   // the first record passes its check value
    bool checkFailed = false;  // some record fails its check value
    bool warmDecoded = false, lastDecoded = false;
    PRINT warmPrint{}, lastPrint{};  // the pictures of warm and of the last record
    bool tooLarge = false;  // the results outgrew their limit
    bool done = false;      // under the walk's lock
};
using GroupPtr = std::shared_ptr<PICTURE_GROUP>;

}  // namespace

bool CPictureWalker::RunExportGroups(const std::string& path, int threads, const WorkFn& work,
                                     const EmitFn& emit, WALK_END* end, long long* emitted)
{
    CClipWalker walker;
    RECORD_LAYOUT layout;  // the check's parameters, once the clip is open
    std::mutex lock;
    std::condition_variable doneChanged;
    const PictureFormat format = m_loop.Format();
    std::condition_variable roomChanged;
    // Under the lock: the results of the groups in flight, and the group to
    // be handed on next.
    size_t heldWork = 0;
    long long headSeq = 0;

    // One loop per thread, made by its thread when first needed and started
    // afresh for each group; its H.264 bridge decoder goes on to the next
    // group when every record of the last one decoded and passed its check.
    std::vector<std::unique_ptr<CFrameDecodeLoop>> loops(static_cast<size_t>(threads));
    std::vector<char> clean(static_cast<size_t>(threads), 0);
    // Each thread's last header record and the stream headers it gave.
    std::vector<std::pair<std::shared_ptr<const WALK_RECORD>, STREAM_HEADERS>> known(static_cast<size_t>(threads));
    CWorkPool<GroupPtr> pool(threads, size_t(threads), [&](GroupPtr& g, int thread) {
        std::unique_ptr<CFrameDecodeLoop>& mine = loops[size_t(thread)];
        if (mine && clean[size_t(thread)])
            mine->RestartKeepingBridge();
        else if (mine)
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
        if (g->hasWarm && loop.DecodeRecord(g->warm.rec) == FrameOutcome::Decoded) {
            g->warmDecoded = true;
            g->warmPrint = Fingerprint(loop);
        }
        for (size_t i = 0; i < g->records.size(); ++i) {
            const WALK_RECORD& r = g->records[i];
            const FrameCheck check = CheckExportFrame(r.rec.header, r.rec.payload, r.rec.payloadLength,
                                                      r.rec.checkBlock, r.rec.checkValue, layout.keyCheckBlockSize,
                                                      layout.formatVersion);
            g->checkFailed = g->checkFailed || check == FrameCheck::Fail;
            if (i == 0)
                g->keyChecked = check == FrameCheck::Pass || !KeyMayBorrow(r.rec);
            const bool decoded = g->counts.Count(loop.DecodeRecord(r.rec));
            if (i == 0)
                g->firstDecoded = decoded;
            if (i + 1 == g->records.size() && decoded && g->mjpeg) {
                g->lastDecoded = true;
                g->lastPrint = Fingerprint(loop);
            }
            if (decoded) {
                WALK_PICTURE p;
                p.frame = g->frames[i];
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
        clean[size_t(thread)] = g->firstDecoded && g->counts.failed == 0 && g->counts.waiting == 0 && !g->checkFailed;
        for (WALK_RECORD& r : g->records)
            walker.Recycle(std::move(r.block));
        g->records.clear();
        g->warm = WALK_RECORD{};
        g->headers.reset();
        std::lock_guard<std::mutex> lk(lock);
        g->done = true;
        doneChanged.notify_all();
    });

    std::deque<GroupPtr> inFlight;
    bool sequential = false;      // the rest goes to the sequential decode
    bool stopped = false;         // emit wants no more
    bool first = true, lastFailed = false;
    // The picture the last group handed on ended with (Motion JPEG runs).
    bool lastDecoded = false;
    PRINT lastPrint{};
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
        // A run of Motion JPEG frames starts where the sequential decode
        // stands only when its warm-up gave the picture the last run ended with.
        const bool mjpegStart = !first && g->mjpeg &&
                                !(g->warmDecoded && lastDecoded && g->warmPrint == lastPrint);
        if (sequential || (!first && (!g->firstDecoded || !g->keyChecked || lastFailed)) || g->tooLarge ||
            mjpegStart) {
            sequential = true;
            return true;
        }
        first = false;
        lastFailed = g->counts.failed != 0 || g->checkFailed;
        lastDecoded = g->lastDecoded;
        lastPrint = g->lastPrint;
        m_fileSize = walker.Reader().FileSize();
        for (GROUP_PICTURE& gp : g->pictures) {
            *emitted = gp.picture.frame + 1;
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
            if (nextSeq == 0)
                layout = walker.Reader().Layout();  // the workers read it after Submit
            g->seq = nextSeq++;
            inFlight.push_back(g);
            pool.Submit(std::move(g));
        }
        g = std::make_shared<PICTURE_GROUP>();
    };

    GroupPtr current = std::make_shared<PICTURE_GROUP>();
    std::shared_ptr<const WALK_RECORD> lastHeaders;  // the last key frame that may carry stream headers
    const auto take = [&](WALK_RECORD&& r, long long frame) {
        if (frame == CClipWalker::kHeadersOnly) {
            lastHeaders = std::make_shared<const WALK_RECORD>(std::move(r));
            return;
        }
        if (sequential || stopped) {
            walker.Recycle(std::move(r.block));
            return;
        }
        const bool mjpeg = IsMjpeg(r.rec);
        if (r.rec.header.kind == FRAME_KEY && !current->records.empty() &&
            !(mjpeg && current->mjpeg && current->records.size() < kMjpegRun)) {
            // A Motion JPEG run takes the frame before it for its warm-up.
            const bool warm = mjpeg && current->mjpeg;
            WALK_RECORD before = warm ? CopyRecord(current->records.back().rec) : WALK_RECORD{};
            submit(current);
            current->hasWarm = warm;
            current->warm = std::move(before);
        }
        if (current->records.empty())
            current->mjpeg = mjpeg;
        current->mjpeg = current->mjpeg && mjpeg;
        const bool carries = r.rec.header.kind == FRAME_KEY &&
                             PayloadMayCarryStreamHeaders(r.rec.payload, r.rec.payloadLength, r.rec.family);
        if (current->records.empty() && !carries)
            current->headers = lastHeaders;
        if (carries)
            lastHeaders = std::make_shared<const WALK_RECORD>(CopyRecord(r.rec));
        current->bytes += r.rec.payloadLength;
        current->records.push_back(std::move(r));
        current->frames.push_back(frame);
        if (current->records.size() > kMaxGroupRecords || current->bytes > kMaxGroupBytes) {
            sequential = true;
            for (WALK_RECORD& held : current->records)
                walker.Recycle(std::move(held.block));
            current->records.clear();
        }
    };
    if (m_from > 0 || m_to != LLONG_MAX) {
        walker.RunPicturesTaking(path, m_from, m_to, take);
    } else {
        long long frame = 0;
        walker.RunTaking(path, [&](WALK_RECORD&& r) { take(std::move(r), frame++); });
    }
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
        return p.frame < from || p.frame > to ? PICTURE_WORK{} : work(p, loop, thread);
    };
    const EmitFn inRangeEmit = [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
        if (p.frame > to)
            return false;
        return p.frame < from || emit(p, made);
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
        return p.frame < emitted || inline_(p, loop);
    }, from, to);
}
