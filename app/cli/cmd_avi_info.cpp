// quorvex-cli info on an AVI clip: variant, frames, audio, the extension
// record, the recording times of the information blocks and the picture
// size of the first frame that decodes.
#include <cstdio>
#include <optional>
#include <string>

#include "app/cli/avi_commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/recording_times.h"
#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/codec_id.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/frame_decode_loop.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Any handler other than AVI_AUDIO_QA or AVI_AUDIO_QB is reported as PCM.
const char* AudioName(uint32_t handler)
{
    return handler == AVI_AUDIO_QA ? "QA" : handler == AVI_AUDIO_QB ? "QB" : "PCM";
}

// The information block's PAL flag when a frame carries one, else the size.
std::optional<std::string> StandardName(int pal, bool sized, uint32_t width, uint32_t height)
{
    // A pal of -1 means no information block was seen; the first information block's flag then
    // decides over the picture size.
    if (pal >= 0)
        return pal ? "PAL" : "NTSC";
    // With no decoded picture the code is 0, so neither flag is set and the standard comes back
    // empty, which shows as null in JSON.
    const uint32_t code = sized ? ClassifyResolution(width, height) : 0;
    if (code & RESOLUTION_NTSC)
        return "NTSC";
    if (code & RESOLUTION_PAL)
        return "PAL";
    return std::nullopt;
}

}  // namespace

int InfoAvi(const std::string& path, Json* json, const TIME_OPTIONS& timeOptions)
{
    // Only fatal libav messages are kept, so frames that fail to decode during the walk do not
    // flood the output.
    av_log_set_level(AV_LOG_FATAL);
    CAviClipWalker walker;
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    int64_t pictureChunks = 0, infoBlocks = 0;
    uint32_t firstTime = 0, lastTime = 0, width = 0, height = 0;
    int pal = -1;
    std::optional<int> codec;
    bool sized = false;
    walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        // The count includes chunks that fail to parse below, so the empty count depends on size
        // alone; for example, 100 frames with 97 chunks over 4 bytes report 3 empty.
        pictureChunks += f.size > 4 ? 1 : 0;  // an empty sample holds at most 4 bytes
        AVI_FRAME_CHUNK c;
        // A chunk that does not parse adds nothing beyond the picture count above.
        if (!ParseAviFrameChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), &c))
            return;
        // The codec comes from the first chunk that parses and is never changed afterwards.
        if (!codec)
            codec = AviPictureCodec(c, walker.Variant());
        if (c.hasInfo) {
            // The first information block sets the start time and the PAL flag, and every block
            // moves lastTime, so the range runs from the first block to the last one in file
            // order.
            if (infoBlocks++ == 0)
                firstTime = c.info.time, pal = (c.info.flags & AVI_INFO_PAL) ? 1 : 0;
            lastTime = c.info.time;
        }
        // The !sized test comes first, so decoding stops after the first picture that decodes and
        // the remaining frames are only parsed.
        if (!sized && loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize()) ==
                          FrameOutcome::Decoded) {
            sized = true;
            width = loop.Width(), height = loop.Height();
        }
    });
    const WALK_END end = walker.End();
    // A clip that never opened gets a JSON object with a null kind and the walk's error text, and
    // nothing from the reader is used.
    if (!end.opened) {
        if (json)
            *json = Json{{"kind", nullptr}, {"path", path}, {"error", WalkErrorText(end, false)}};
        return FinishWalk(path, end, false);
    }

    CAviReader& rd = walker.Reader();
    const uint32_t handler = rd.GetAudioHandler();
    const bool audio = rd.HasAudio();
    const std::optional<std::string> standard = StandardName(pal, sized, width, height);
    // The frame count can exceed the picture chunks only by the frames of 4 bytes or less.
    const int64_t empty = int64_t(walker.FrameCount()) - pictureChunks;
    const bool times = infoBlocks > 0;
    if (json) {
        Json& j = *json;
        j["kind"] = "avi";
        j["path"] = path;
        j["variant"] = walker.Variant();
        j["video_frames"] = walker.FrameCount();
        j["empty_frames"] = empty;
        j["width"] = OrNull(sized ? std::optional<uint32_t>(width) : std::nullopt);
        j["height"] = OrNull(sized ? std::optional<uint32_t>(height) : std::nullopt);
        j["standard"] = OrNull(standard);
        j["codec"] = OrNull(codec);
        j["audio"] = audio ? Json(AudioName(handler)) : Json(nullptr);
        // The audio details are written only when the reader reports audio; otherwise "audio"
        // alone is null.
        if (audio) {
            j["pcm_addressed"] = rd.IsPcmAddressed();
            j["audio_bytes_per_second"] = rd.AudioBytesPerSecond();
            j["audio_bytes"] = rd.AudioTotalBytes();
            j["audio_duration_ms"] = rd.AudioDurationMs();
        }
        j["ext1"] = walker.HasExtension();
        j["check_block_size"] = walker.CheckBlockSize();
        j["ip_camera"] = walker.IpCamera();
        AddRecordedFields(j, times, firstTime, lastTime);
        j["error"] = OrNull(WalkErrorText(end, false));
    } else {
        std::printf("clip            %s\n", path.c_str());
        std::printf("avi             variant %d, %u video frames (%lld empty)\n", walker.Variant(),
                    walker.FrameCount(), (long long)empty);
        if (sized)
            std::printf("picture         %ux%u %s, codec %s\n", width, height,
                        standard.value_or("of no standard size").c_str(),
                        codec ? std::to_string(*codec).c_str() : "unknown");
        else
            std::printf("picture         none decoded\n");
        if (audio)
            std::printf("audio           %s%s, %llu bytes, %llu ms\n", AudioName(handler),
                        rd.IsPcmAddressed() ? " (PCM-addressed)" : "",
                        (unsigned long long)rd.AudioTotalBytes(), (unsigned long long)rd.AudioDurationMs());
        else
            std::printf("audio           none\n");
        std::printf("extension       %s, check block %u\n", walker.HasExtension() ? "EXT1" : "none",
                    walker.CheckBlockSize());
        if (walker.IpCamera())
            std::printf("ip camera       %d\n", walker.IpCamera());
        PrintRecorded(times, firstTime, lastTime, timeOptions);
    }
    // A clip that opened but ended badly still has its facts printed, and the exit code still
    // comes from the walk's end.
    return FinishWalk(path, end, false);
}
