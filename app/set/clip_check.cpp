// CheckClip: the whole-clip walks with verify's per-frame checks.
#include "app/set/clip_check.h"

#include <sys/stat.h>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/integrity.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

namespace {

// Progress every this many frames.
constexpr uint64_t kProgressEvery = 64;

void Finish(const WALK_END& end, CLIP_CHECK* result)
{
    result->error = WalkErrorText(end, true);
    if (!result->error.empty())
        result->state = ClipIntegrity::Damaged;
    else if (!result->failedFrames.empty())
        result->state = ClipIntegrity::FramesFailed;
    else
        result->state = ClipIntegrity::Intact;
}

bool CheckExport(const std::string& path, const std::atomic<bool>* stop, const CheckProgressFn& progress,
                 CLIP_CHECK* result)
{
    CClipWalker walker;
    walker.SetStop(stop);
    uint32_t frame = 0;
    walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            const CExportReader& reader = walker.Reader();
            const FrameCheck c = CheckExportFrame(r.header, r.payload, r.payloadLength, r.checkBlock, r.checkValue,
                                                  reader.KeyCheckBlockSize(), reader.FormatVersion());
            if (c == FrameCheck::Unchecked)
                ++result->unchecked;
            else
                ++result->checked;
            if (c == FrameCheck::Fail)
                result->failedFrames.push_back(frame);
            if (++frame % kProgressEvery == 0 && progress)
                progress(reader.Position(), reader.FileSize());
        },
        {});
    if (stop && stop->load())
        return false;
    Finish(walker.End(), result);
    return true;
}

bool CheckAvi(const std::string& path, const std::atomic<bool>* stop, const CheckProgressFn& progress,
              CLIP_CHECK* result)
{
    struct stat st {};
    const uint64_t size = ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    CAviClipWalker walker;
    walker.SetStop(stop);
    walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        AVI_PREPARED_FRAME frame;
        const AviFramePrep prep =
            PrepareAviFrame(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), true, &frame);
        if (prep == AviFramePrep::NoPicture || frame.parsed.check == AviCheck::None)
            ++result->unchecked;
        else
            ++result->checked;
        if (prep == AviFramePrep::CheckFailed)
            result->failedFrames.push_back(f.index);
        if (progress && walker.FrameCount() && (f.index + 1) % kProgressEvery == 0)
            progress(size * (uint64_t(f.index) + 1) / walker.FrameCount(), size);
    });
    if (stop && stop->load())
        return false;
    Finish(walker.End(), result);
    return true;
}

}  // namespace

bool CheckClip(const std::string& path, const std::atomic<bool>* stop, const CheckProgressFn& progress,
               CLIP_CHECK* result)
{
    *result = CLIP_CHECK{};
    return IsAviClip(path) ? CheckAvi(path, stop, progress, result) : CheckExport(path, stop, progress, result);
}
