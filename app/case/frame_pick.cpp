// Picking the picture of one frame of a clip.
#include "app/case/frame_pick.h"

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

// What became of the frame asked for.
struct PICK_STATE {
    bool reached = false;  // the frame was read
    FrameOutcome outcome = FrameOutcome::Decoded;
};

PickResult Outcome(long long frame, const PICK_STATE& state, bool complete, bool opened,
                   const std::string& walkError, long long frames, std::string& error)
{
    if (state.reached) {
        switch (state.outcome) {
        case FrameOutcome::Decoded:
            return PickResult::Found;
        case FrameOutcome::Waiting:
            error = "frame " + std::to_string(frame) + " gives no picture: no key frame before it decodes";
            break;
        case FrameOutcome::Failed:
            error = "frame " + std::to_string(frame) + " gives no picture: it does not decode";
            break;
        case FrameOutcome::NoPicture:
            error = "frame " + std::to_string(frame) + " gives no picture: it holds none";
            break;
        }
        return PickResult::NoPicture;
    }
    if (!complete) {
        error = opened ? walkError : "invalid clip: " + walkError;
        return PickResult::BadClip;
    }
    error = "the clip has " + std::to_string(frames) + " video frames";
    return PickResult::TooFew;
}

PickResult PickAviFrame(const std::string& clip, long long frame, PictureFormat format, CClipInfoPanel& panel,
                        PICKED_FRAME& out, std::string& error)
{
    CFrameDecodeLoop loop(format);
    long long frames = 0;
    PICK_STATE state;
    CAviClipWalker walker;
    const bool complete = walker.Run(clip, [&](const AVI_WALK_FRAME& f) {
        ++frames;
        if (state.reached)
            return;
        panel.SetClip(clip, walker.IpCamera());
        AVI_FRAME_CHUNK parsed;
        if (ParseAviFrameChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), &parsed) &&
            parsed.hasInfo)
            panel.FromAviInfo(parsed.info);
        else
            panel.ShowFileName();  // as the AVI step does for a frame without facts
        const FrameOutcome outcome = loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize());
        if (f.index != frame)
            return;
        state = {true, outcome};
        if (outcome == FrameOutcome::Decoded) {
            Keep(loop, format, out);
            out.ipCamera = walker.IpCamera();
        }
    });
    return Outcome(frame, state, complete, walker.Opened(), walker.Error(), frames, error);
}

}  // namespace

PickResult PickFrame(const std::string& clip, long long frame, PictureFormat format, CClipInfoPanel& panel,
                     PICKED_FRAME& out, std::string& error)
{
    av_log_set_level(AV_LOG_FATAL);  // damaged frames are passed over, not logged
    if (IsAviClip(clip))
        return PickAviFrame(clip, frame, format, panel, out, error);
    CFrameDecodeLoop loop(format);
    long long frames = 0;  // video frames read
    PICK_STATE state;
    CClipWalker walker;
    const bool complete = walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            const long long at = frames++;
            if (state.reached)
                return;  // after the frame: read on without decoding
            const FrameOutcome outcome = loop.DecodeRecord(r);
            if (outcome == FrameOutcome::Decoded) {
                FRAME_HEADER header = r.header;
                panel.SetClip(clip, walker.Reader().IpCamera());
                panel.FromFrameHeader(header);
            }
            if (at != frame)
                return;
            state = {true, outcome};
            if (outcome == FrameOutcome::Decoded) {
                Keep(loop, format, out);
                out.ipCamera = walker.Reader().IpCamera();
            }
        },
        {});
    return Outcome(frame, state, complete, walker.Opened(), walker.Error(), frames, error);
}
