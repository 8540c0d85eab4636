// quorvex-cli info on an AVI clip: variant, frames, audio, the extension
// record, the recording times of the information blocks and the picture
// size of the first frame that decodes.
#include <cstdio>
#include <string>

#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/frame_decode_loop.h"
#include "app/cli/json_writer.h"
#include "app/cli/recording_times.h"
#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/codec_id.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

const char* AudioName(uint32_t handler)
{
    return handler == AVI_AUDIO_QA ? "QA" : handler == AVI_AUDIO_QB ? "QB" : "PCM";
}

// The information block's PAL flag when a frame carries one, else the size.
const char* StandardName(int pal, uint32_t width, uint32_t height)
{
    if (pal >= 0)
        return pal ? "PAL" : "NTSC";
    const uint32_t code = ClassifyResolution(width, height);
    return code & RESOLUTION_NTSC ? "NTSC" : code & RESOLUTION_PAL ? "PAL" : "Unknown";
}

}  // namespace

int RunAviInfo(const std::string& path, bool json, const TIME_OPTIONS& times)
{
    av_log_set_level(AV_LOG_FATAL);
    CAviClipWalker walker;
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    int64_t pictureChunks = 0, infoBlocks = 0;
    uint32_t firstTime = 0, lastTime = 0, width = 0, height = 0;
    int pal = -1, codec = -1;
    bool sized = false;
    const bool complete = walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        pictureChunks += f.size > 4 ? 1 : 0;  // an empty sample holds at most 4 bytes
        AVI_FRAME_CHUNK c;
        if (!ParseAviFrameChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), &c))
            return;
        if (codec < 0)
            codec = AviPictureCodec(c, walker.Variant());
        if (c.hasInfo) {
            if (infoBlocks++ == 0)
                firstTime = c.info.time, pal = (c.info.flags & AVI_INFO_PAL) ? 1 : 0;
            lastTime = c.info.time;
        }
        if (!sized && loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize()) ==
                          FrameOutcome::Decoded) {
            sized = true;
            width = loop.Width(), height = loop.Height();
        }
    });
    if (!walker.Opened()) {
        std::fprintf(stderr, "quorvex-cli: %s: invalid clip: %s\n", path.c_str(), walker.Error().c_str());
        return 2;
    }

    CAviReader& rd = walker.Reader();
    const uint32_t handler = rd.GetAudioHandler();
    const bool audio = rd.HasAudio();
    const std::string standard = StandardName(pal, width, height);
    const int64_t empty = int64_t(walker.FrameCount()) - pictureChunks;
    if (json) {
        JsonWriter j;
        j.Field("kind", std::string("avi"))
            .Field("path", path)
            .Field("variant", int64_t(walker.Variant()))
            .Field("video_frames", int64_t(walker.FrameCount()))
            .Field("empty_frames", empty)
            .Field("width", int64_t(width))
            .Field("height", int64_t(height))
            .Field("standard", standard)
            .Field("codec", int64_t(codec));
        j.Key("audio");
        if (audio)
            j.String(AudioName(handler));
        else
            j.Null();
        if (audio) {
            j.Key("pcm_addressed").Bool(rd.IsPcmAddressed());
            j.Field("audio_bytes_per_second", int64_t(rd.AudioBytesPerSecond()))
                .Field("audio_bytes", int64_t(rd.AudioTotalBytes()))
                .Field("audio_duration_ms", int64_t(rd.AudioDurationMs()));
        }
        j.Key("ext1").Bool(walker.HasExtension());
        j.Field("check_block_size", int64_t(walker.CheckBlockSize()))
            .Field("ip_camera", int64_t(walker.IpCamera()));
        AddRecordedFields(j, infoBlocks > 0, firstTime, lastTime);
        j.Key("error");
        if (complete)
            j.Null();
        else
            j.String(walker.Error());
        std::fputs(j.Finish().c_str(), stdout);
    } else {
        std::printf("clip            %s\n", path.c_str());
        std::printf("avi             variant %d, %u video frames (%lld empty)\n", walker.Variant(),
                    walker.FrameCount(), (long long)empty);
        std::printf("picture         %ux%u %s, codec %d\n", width, height, standard.c_str(), codec);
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
        PrintRecorded(infoBlocks > 0, firstTime, lastTime, times);
    }
    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(), walker.Error().c_str());
        return 2;
    }
    return 0;
}
