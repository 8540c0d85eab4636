// Picking one decoded picture of a clip.
#include "app/cli/frame_pick.h"

#include "app/clipfiles/avi_frame.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

void Keep(const CFrameDecodeLoop& loop, PictureFormat format, PICKED_FRAME& out)
{
    const uint8_t* p = loop.Picture();
    out.picture.assign(p, p + loop.PictureSize());
    out.width = static_cast<int>(loop.Width());
    out.height = static_cast<int>(loop.Height());
    out.format = format;
}

PickResult Outcome(bool found, bool complete, bool opened, const std::string& walkError, long long pictures,
                   std::string& error)
{
    if (found)
        return PickResult::Found;
    if (!complete) {
        error = opened ? walkError : "invalid clip: " + walkError;
        return PickResult::BadClip;
    }
    error = "the clip has " + std::to_string(pictures) + " pictures";
    return PickResult::TooFew;
}

PickResult PickAviFrame(const std::string& clip, long long index, PictureFormat format, CClipInfoPanel& panel,
                        PICKED_FRAME& out, std::string& error)
{
    CFrameDecodeLoop loop(format);
    long long pictures = 0;
    bool found = false;
    CAviClipWalker walker;
    const bool complete = walker.Run(clip, [&](const AVI_WALK_FRAME& f) {
        if (found)
            return;
        panel.SetClip(clip, walker.IpCamera());
        AVI_FRAME_CHUNK parsed;
        if (ParseAviFrameChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), &parsed) &&
            parsed.hasInfo)
            panel.FromAviInfo(parsed.info);
        else
            panel.ShowFileName();  // as the AVI step does for a frame without facts
        if (loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize()) !=
                FrameOutcome::Decoded ||
            pictures++ != index)
            return;
        Keep(loop, format, out);
        out.ipCamera = walker.IpCamera();
        found = true;
    });
    return Outcome(found, complete, walker.Opened(), walker.Error(), pictures, error);
}

}  // namespace

PickResult PickFrame(const std::string& clip, long long index, PictureFormat format, CClipInfoPanel& panel,
                     PICKED_FRAME& out, std::string& error)
{
    av_log_set_level(AV_LOG_FATAL);  // damaged frames are passed over, not logged
    if (IsAviClip(clip))
        return PickAviFrame(clip, index, format, panel, out, error);
    CFrameDecodeLoop loop(format);
    long long pictures = 0;
    bool found = false;
    CClipWalker walker;
    const bool complete = walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            if (found || loop.DecodeRecord(r) != FrameOutcome::Decoded)
                return;  // after the picture: read on without decoding
            FRAME_HEADER header = r.header;
            panel.SetClip(clip, walker.Reader().IpCamera());
            panel.FromFrameHeader(header);
            if (pictures++ != index)
                return;
            Keep(loop, format, out);
            out.ipCamera = walker.Reader().IpCamera();
            found = true;
        },
        {});
    return Outcome(found, complete, walker.Opened(), walker.Error(), pictures, error);
}
