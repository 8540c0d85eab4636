// quorvex-cli info: what an export clip holds, as a table or one JSON object
// (AVI clips: cmd_avi_info.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/cli/json_writer.h"
#include "app/cli/recording_times.h"
#include "app/clipfiles/record_index.h"
#include "app/clipfiles/codec_id.h"

namespace {

const char* StandardName(uint32_t width, uint32_t height)
{
    const uint32_t code = ClassifyResolution(width, height);
    return code & RESOLUTION_NTSC ? "NTSC" : code & RESOLUTION_PAL ? "PAL" : "Unknown";
}

int CodecOf(const FRAME_RECORD& r) { return PayloadCodec(r.header.codecName, r.family); }

// Milliseconds between two stamps without the 10-second window of
// StampDiffMs: the span of a whole clip.
int64_t SpanMs(const TIME_STAMP& a, const TIME_STAMP& b, int timeMode, int intervalMs)
{
    if (timeMode == TIME_MODE_TICKS)
        return (int64_t(b.low) - int64_t(a.low)) * intervalMs;
    return (int64_t(b.high) - int64_t(a.high)) * 1000 + (int64_t(b.low) - int64_t(a.low)) / 1000;
}

struct ClipInfo {
    int64_t videoFrames = 0, audioBlocks = 0, keyFrames = 0;
    uint32_t width = 0, height = 0;
    int codec = -1, audioCodec = -1;
    bool haveTime = false;
    uint32_t firstTime = 0, lastTime = 0;
    TIME_STAMP firstStamp, lastStamp;
};

}  // namespace

namespace {

// The record index's facts: whether it covers the whole clip (a damaged or
// truncated clip stops it early), its key-frame interval in video frames,
// (mean, rounded) and its size.
void AddIndexFacts(JsonWriter& j, const std::string& path, const RECORD_LAYOUT& layout)
{
    CRecordIndex index;
    index.Build(path, layout);
    j.Key("index_complete").Bool(!index.Damaged());
    j.Field("index_records", int64_t(index.RecordCount()))
        .Field("key_frame_interval", int64_t(index.KeyFrameInterval() + 0.5))
        .Field("index_bytes", int64_t(index.MemoryBytes()));
}

}  // namespace

int RunInfo(int argc, char** argv)
{
    std::string path;
    bool json = false, bad = false;
    TIME_OPTIONS times;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (TakeTimeOption(argc, argv, &i, &times, &bad))
            continue;
        else if (path.empty())
            path = argv[i];
        else
            bad = true;
    }
    if (path.empty() || bad) {
        std::fprintf(stderr, "usage: quorvex-cli info CLIP [--json] [--utc] [--date-order dmy|mdy]\n");
        return 2;
    }
    if (IsAviClip(path))
        return RunAviInfo(path, json, times);

    ClipInfo c;
    CClipWalker walker;
    auto seeTime = [&](uint32_t t) {
        if (!c.haveTime)
            c.firstTime = t, c.haveTime = true;
        c.lastTime = t;
    };
    const bool complete = walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            if (c.videoFrames == 0) {
                c.width = r.header.width;
                c.height = r.header.height;
                c.codec = CodecOf(r);
                c.firstStamp = r.stamp;
            }
            c.lastStamp = r.stamp;
            ++c.videoFrames;
            c.keyFrames += r.header.kind == FRAME_KEY ? 1 : 0;
            seeTime(r.header.time);
        },
        [&](const FRAME_RECORD& r) {
            if (c.audioBlocks == 0)
                c.audioCodec = CodecOf(r);
            ++c.audioBlocks;
            seeTime(r.header.time);
        });
    if (!walker.Opened()) {
        std::fprintf(stderr, "quorvex-cli: %s: invalid clip: %s\n", path.c_str(),
                     walker.Error().c_str());
        return 2;
    }

    const CExportReader& rd = walker.Reader();
    const CExportReader::Stats& st = rd.RecordStats();
    const int64_t duration =
        c.videoFrames ? SpanMs(c.firstStamp, c.lastStamp, rd.TimeMode(), rd.FrameInterval()) +
                            rd.FrameInterval()
                      : 0;
    const std::string standard = c.videoFrames ? StandardName(c.width, c.height) : "Unknown";

    if (json) {
        JsonWriter j;
        j.Field("kind", std::string("export"))
            .Field("path", path)
            .Field("model", std::string(rd.ModelCode()))
            .Field("family", rd.Family())
            .Field("total_records", int64_t(rd.TotalRecords()))
            .Field("records", int64_t(st.video + st.audio + st.other))
            .Field("video_frames", int64_t(st.video))
            .Field("audio_records", int64_t(st.audio))
            .Field("audio_blocks", c.audioBlocks)
            .Field("key_frames", c.keyFrames)
            .Field("width", int64_t(c.width))
            .Field("height", int64_t(c.height))
            .Field("standard", standard)
            .Field("codec", int64_t(c.codec))
            .Field("audio_codec", int64_t(c.audioCodec))
            .Field("format_version", rd.FormatVersion())
            .Field("check_block_size", rd.KeyCheckBlockSize())
            .Field("ip_camera", rd.IpCamera())
            .Field("bank", rd.BankName());
        AddRecordedFields(j, c.haveTime, c.firstTime, c.lastTime);
        j.Field("duration_ms", duration);
        AddIndexFacts(j, path, rd.Layout());
        j.Key("error");
        if (complete)
            j.Null();
        else
            j.String(walker.Error());
        std::fputs(j.Finish().c_str(), stdout);
    } else {
        std::printf("clip            %s\n", path.c_str());
        std::printf("model           %s (family %d)\n", rd.ModelCode(), rd.Family());
        std::printf("records         %llu of %u announced (%llu video, %llu audio)\n",
                    (unsigned long long)(st.video + st.audio + st.other), rd.TotalRecords(),
                    (unsigned long long)st.video, (unsigned long long)st.audio);
        std::printf("key frames      %lld\n", (long long)c.keyFrames);
        std::printf("picture         %ux%u %s, codec %d\n", c.width, c.height, standard.c_str(),
                    c.codec);
        std::printf("audio           %lld blocks, codec %d\n", (long long)c.audioBlocks,
                    c.audioCodec);
        std::printf("format          version %d, key check block %d\n", rd.FormatVersion(),
                    rd.KeyCheckBlockSize());
        if (rd.IpCamera())
            std::printf("ip camera       %d\n", rd.IpCamera());
        if (!rd.BankName().empty())
            std::printf("bank            %s\n", JsonEscape(rd.BankName()).c_str());
        PrintRecorded(c.haveTime, c.firstTime, c.lastTime, times);
        std::printf("duration        %lld ms\n", (long long)duration);
    }
    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(), walker.Error().c_str());
        return 2;
    }
    return 0;
}
