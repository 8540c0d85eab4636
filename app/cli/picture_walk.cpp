// CPictureWalker over CClipWalker and CAviClipWalker.
#include "app/cli/picture_walk.h"

#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

extern "C" {
#include <libavutil/log.h>
}

void CPictureWalker::QuietDecoders()
{
    av_log_set_level(AV_LOG_FATAL);  // damaged frames are counted, not logged
}

WALK_END CPictureWalker::Run(const std::string& path, const PictureFn& onPicture, long long from,
                             long long to)
{
    QuietDecoders();
    m_counts = {};
    m_fileSize = 0;
    m_from = from;
    m_to = to;
    m_avi = IsAviClip(path);
    // Pictures outside the range are decoded (AVI: all of them) but not handed on.
    const PictureFn inRange = [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        if (p.frame > m_to)
            return false;
        return p.frame < m_from || onPicture(p, loop);
    };
    if (m_avi)
        return RunAvi(path, inRange);
    return from > 0 || to != LLONG_MAX ? RunExportRange(path, inRange) : RunExport(path, inRange);
}

bool PICTURE_WALK_COUNTS::Count(FrameOutcome outcome)
{
    ++video;
    switch (outcome) {
    case FrameOutcome::Waiting:  // export clips only
        ++waiting;
        return false;
    case FrameOutcome::NoPicture:  // AVI chunks only
        ++empty;
        return false;
    case FrameOutcome::Failed:
        ++failed;
        return false;
    case FrameOutcome::Decoded:
        break;
    }
    return true;
}

void PICTURE_WALK_COUNTS::Add(const PICTURE_WALK_COUNTS& o)
{
    video += o.video;
    pictures += o.pictures;
    waiting += o.waiting;
    empty += o.empty;
    failed += o.failed;
}

bool CPictureWalker::TakeRecord(const FRAME_RECORD& r, long long frame, const CExportReader& reader,
                                const PictureFn& onPicture)
{
    m_fileSize = reader.FileSize();
    if (frame == CClipWalker::kHeadersOnly) {
        m_loop.TakeStreamHeaders(r);
        return true;
    }
    if (!m_counts.Count(m_loop.DecodeRecord(r)))
        return true;
    WALK_PICTURE p;
    p.frame = frame;
    ++m_counts.pictures;
    p.index = r.recordIndex;
    p.time = r.header.time;
    p.camera = r.header.camera;
    p.ipCamera = reader.IpCamera();
    p.header = &r.header;
    p.width = m_loop.Width();
    p.height = m_loop.Height();
    return onPicture(p, m_loop);
}

WALK_END CPictureWalker::RunExport(const std::string& path, const PictureFn& onPicture)
{
    CClipWalker walker;
    bool wanted = true;
    long long frame = 0;
    walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            if (wanted)
                wanted = TakeRecord(r, frame, walker.Reader(), onPicture);
            ++frame;
        },
        {});
    return walker.End();
}

WALK_END CPictureWalker::RunExportRange(const std::string& path, const PictureFn& onPicture)
{
    CClipWalker walker;
    bool wanted = true;
    walker.RunPictures(path, m_from, m_to, [&](const FRAME_RECORD& r, long long frame) {
        if (wanted)
            wanted = TakeRecord(r, frame, walker.Reader(), onPicture);
    });
    return walker.End();
}

WALK_END CPictureWalker::RunAvi(const std::string& path, const PictureFn& onPicture)
{
    CAviClipWalker walker;
    bool wanted = true;
    AVI_FRAME_INFO last;  // the last information block
    bool haveInfo = false;
    walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        if (!wanted)
            return;
        const FrameOutcome outcome = m_loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize());
        if (const AVI_FRAME_INFO* info = m_loop.LastAviInfo())
            last = *info, haveInfo = true;
        if (!m_counts.Count(outcome))
            return;
        WALK_PICTURE p;
        p.frame = f.index;
        ++m_counts.pictures;
        p.index = f.index;
        p.time = last.time;
        p.camera = last.camera;
        p.info = haveInfo ? &last : nullptr;
        p.width = m_loop.Width();
        p.height = m_loop.Height();
        p.ipCamera = walker.IpCamera();
        wanted = onPicture(p, m_loop);
    });
    return walker.End();
}

std::string CPictureWalker::CountsText() const
{
    const PICTURE_WALK_COUNTS& c = m_counts;
    if (m_avi)
        return std::to_string(c.pictures) + " pictures from " + std::to_string(c.video) + " frame chunks (" +
               std::to_string(c.empty) + " without a picture, " + std::to_string(c.failed) + " failed)";
    return std::to_string(c.pictures) + " pictures from " + std::to_string(c.video) + " video frames (" +
           std::to_string(c.waiting) + " before a key frame, " + std::to_string(c.failed) + " failed)";
}
