// ScanClipActivity: RunParallel's work reduces each picture's luma, its
// emit feeds the model in frame order.
#include "app/cli/activity_scan.h"

#include "app/activity/luma_reduce.h"
#include "app/cli/picture_walk.h"
#include "app/clipfiles/frame_header.h"

namespace {

// The reduced luma travels in PICTURE_WORK: cells in bytes, the sizes in status.
PICTURE_WORK Pack(const REDUCED_LUMA& r)
{
    PICTURE_WORK w;
    w.status = r.width | r.cellWidth << 16 | r.cellHeight << 24;
    w.bytes.assign(r.cells.begin(), r.cells.end());
    return w;
}

void Unpack(const PICTURE_WORK& w, REDUCED_LUMA* r)
{
    r->width = w.status & 0xFFFF;
    r->cellWidth = (w.status >> 16) & 0xFF;
    r->cellHeight = (w.status >> 24) & 0xFF;
    r->height = r->width ? int(w.bytes.size() / size_t(r->width)) : 0;
    r->cells.assign(w.bytes.begin(), w.bytes.end());
}

int FramesPerSecond(const WALK_PICTURE& p)
{
    if (p.header)
        return p.header->standard == STANDARD_PAL ? 25 : 30;
    return p.height == 288 || p.height == 576 ? 25 : 30;
}

}  // namespace

void ScanClipActivity(const std::string& path, const ACTIVITY_PARAMS& params, int threads, bool useCache,
                      ACTIVITY_SCAN_RUN* run)
{
    *run = ACTIVITY_SCAN_RUN{};
    FILE_IDENTITY identity;
    std::string error;
    const bool known = useCache && ReadFileIdentity(path, &identity, &error);
    if (known && LoadActivityScan(path, identity, params, &run->scan)) {
        run->fromCache = true;
        run->end.opened = run->end.complete = true;
        return;
    }

    CPictureWalker walker(PictureFormat::Planar420);
    CActivityModel model(params);
    ACTIVITY_SCAN& scan = run->scan;
    bool sized = false;
    REDUCED_LUMA frame;
    const auto work = [](const WALK_PICTURE& p, const CFrameDecodeLoop& loop, int) {
        REDUCED_LUMA r;
        ReduceLuma(loop.Picture(), ptrdiff_t(p.width), int(p.width), int(p.height), &r);
        return Pack(r);
    };
    const auto emit = [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
        if (p.frame < 0)
            return true;
        const size_t at = size_t(p.frame);
        if (scan.scores.size() <= at) {
            scan.scores.resize(at + 1, kNoActivityScore);
            scan.times.resize(at + 1, 0);
        }
        if (!sized) {
            scan.width = int(p.width), scan.height = int(p.height), scan.fps = FramesPerSecond(p);
            sized = true;
        }
        Unpack(made, &frame);
        scan.scores[at] = model.Feed(frame);
        scan.times[at] = p.time;
        return true;
    };
    run->end = walker.RunParallel(path, threads, work, emit);
    scan.avi = walker.IsAvi();
    if (!run->end.opened)
        return;
    run->counts = walker.CountsText();
    const long long video = walker.Counts().video;
    if (video > 0 && size_t(video) > scan.scores.size()) {
        scan.scores.resize(size_t(video), kNoActivityScore);
        scan.times.resize(size_t(video), 0);
    }
    if (known && run->end.complete && run->end.tailCut == 0 &&
        !SaveActivityScan(path, identity, params, scan, &error))
        run->cacheError = error;
}
