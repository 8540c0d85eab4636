// Picking one decoded picture of a clip.
#include "app/cli/frame_pick.h"

#include "app/cli/avi_clip_walk.h"
#include "app/cli/clip_walk.h"
#include "app/cli/frame_decode_loop.h"

extern "C" {
#include <libavutil/log.h>
}

PickResult PickFrame(const std::string& clip, long long index, PictureFormat format, PICKED_FRAME& out,
                     std::string& error)
{
    if (IsAviClip(clip)) {
        error = "AVI clips carry no frame headers for this command; export clips only";
        return PickResult::BadClip;
    }
    av_log_set_level(AV_LOG_FATAL);  // damaged frames are passed over, not logged
    CFrameDecodeLoop loop(format);
    long long pictures = 0;
    bool found = false;
    CClipWalker walker;
    const bool complete = walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            if (found || loop.DecodeRecord(r) != FrameOutcome::Decoded)
                return;  // after the picture: read on without decoding
            if (pictures++ != index)
                return;
            const uint8_t* p = loop.Picture();
            out.picture.assign(p, p + loop.PictureSize());
            out.width = static_cast<int>(loop.Width());
            out.height = static_cast<int>(loop.Height());
            out.format = format;
            out.header = r.header;
            out.ipCamera = walker.Reader().IpCamera();
            found = true;
        },
        {});
    if (found)
        return PickResult::Found;
    if (!complete) {
        error = walker.Opened() ? walker.Error() : "invalid clip: " + walker.Error();
        return PickResult::BadClip;
    }
    error = "the clip has " + std::to_string(pictures) + " pictures";
    return PickResult::TooFew;
}
