// quorvex-cli info: what each clip holds, as a table or one JSON object
// per clip (AVI clips: cmd_avi_info.cpp).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/avi_commands.h"
#include "app/cli/clip_set.h"
#include "app/cli/commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/recording_times.h"
#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/record_index.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

namespace {

// Reads the NTSC bit before the PAL bit, so a size flagged as both is named NTSC; a size with
// neither bit gives no name, which the JSON shows as null and the table as "of no standard size".
std::optional<std::string> StandardName(uint32_t width, uint32_t height)
{
    const uint32_t code = ClassifyResolution(width, height);
    if (code & RESOLUTION_NTSC)
        return "NTSC";
    if (code & RESOLUTION_PAL)
        return "PAL";
    return std::nullopt;
}

// The payload codec from the record header's codec name and the record's family; the walk asks it
// only of the first video record and the first audio block.
int CodecOf(const FRAME_RECORD& r) { return PayloadCodec(r.header.codecName, r.family); }

// Milliseconds between two stamps without the 10-second window of
// StampDiffMs: the span of a whole clip.
int64_t SpanMs(const TIME_STAMP& a, const TIME_STAMP& b, int timeMode, int intervalMs)
{
    // In tick mode only the low words count, each tick one frame interval: lows 100 and 150 at 40
    // ms give 2000 ms.
    if (timeMode == TIME_MODE_TICKS)
        return (int64_t(b.low) - int64_t(a.low)) * intervalMs;
    // Otherwise high holds seconds and low is divided by 1000 to milliseconds: highs 10 and 12
    // with lows 500000 and 250000 give 2000 + (-250) = 1750 ms, the division truncating toward
    // zero.
    return (int64_t(b.high) - int64_t(a.high)) * 1000 + (int64_t(b.low) - int64_t(a.low)) / 1000;
}

// Filled by the walk: size, codec and first stamp from the first video record, firstTime and
// lastTime from video and audio records alike; haveTime says whether firstTime holds a real value.
struct CLIP_INFO {
    int64_t videoFrames = 0, audioBlocks = 0, keyFrames = 0;
    uint32_t width = 0, height = 0;
    std::optional<int> codec, audioCodec;
    bool haveTime = false;
    uint32_t firstTime = 0, lastTime = 0;
    TIME_STAMP firstStamp, lastStamp;
};

// "%d", or "unknown".
std::string Known(const std::optional<int>& v) { return v ? std::to_string(*v) : "unknown"; }

// Bytes outside printable ASCII as \xNN, for the table.
std::string Printable(const std::string& s)
{
    std::string out;
    for (const unsigned char c : s) {
        // The backslash is escaped too, so an escape in the output cannot be confused with the
        // same characters in the name: a\b prints as a\x5cb.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// The record index's facts: whether it covers the whole clip (a damaged or
// truncated clip stops it early), its mean key-frame interval in video
// frames (rounded) and its size.
void AddIndexFacts(Json& j, const std::string& path, const RECORD_LAYOUT& layout)
{
    // A separate index built by reading the file again, apart from the walk whose counts fill the
    // rest of the object.
    CRecordIndex index;
    index.Build(path, layout);
    j["index_complete"] = !index.Damaged();
    j["index_records"] = index.RecordCount();
    // Rounded half up: a mean interval of 24.6 frames is reported as 25.
    j["key_frame_interval"] = int64_t(index.KeyFrameInterval() + 0.5);
    j["index_bytes"] = index.MemoryBytes();
}

int InfoExport(const std::string& path, Json* json, const TIME_OPTIONS& times)
{
    CLIP_INFO c;
    CClipWalker walker;
    // Keeps the first time seen and overwrites the last on every record, so lastTime is that of
    // the last record walked, not the largest.
    auto seeTime = [&](uint32_t t) {
        if (!c.haveTime)
            c.firstTime = t, c.haveTime = true;
        c.lastTime = t;
    };
    walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            // Only the first video record sets size, codec and first stamp; a later record of
            // another size does not change them.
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
    const WALK_END end = walker.End();
    // A clip that cannot be opened gets an object with a null kind and the error text, and no
    // table; the exit code still comes from FinishWalk.
    if (!end.opened) {
        if (json)
            *json = Json{{"kind", nullptr}, {"path", path}, {"error", WalkErrorText(end, false)}};
        return FinishWalk(path, end, false);
    }

    const CExportReader& rd = walker.Reader();
    const CExportReader::Stats& st = rd.RecordStats();
    const bool pictures = c.videoFrames > 0;
    // The span between first and last stamp plus one frame interval, so a single frame at a 40 ms
    // interval lasts 40 ms; with no pictures it is 0 and shown as null.
    const int64_t duration =
        pictures ? SpanMs(c.firstStamp, c.lastStamp, rd.TimeMode(), rd.FrameInterval()) + rd.FrameInterval() : 0;
    const std::optional<std::string> standard =
        pictures ? StandardName(c.width, c.height) : std::nullopt;

    if (json) {
        Json& j = *json;
        j["kind"] = "export";
        j["path"] = path;
        j["model"] = rd.ModelCode();
        j["family"] = rd.Family();
        j["total_records"] = rd.TotalRecords();
        // What the walk actually read, next to total_records, the count the header announces; a
        // truncated clip reads fewer.
        j["records"] = st.video + st.audio + st.other;
        j["video_frames"] = st.video;
        j["audio_records"] = st.audio;
        j["audio_blocks"] = c.audioBlocks;
        j["key_frames"] = c.keyFrames;
        j["width"] = OrNull(pictures ? std::optional<uint32_t>(c.width) : std::nullopt);
        j["height"] = OrNull(pictures ? std::optional<uint32_t>(c.height) : std::nullopt);
        j["standard"] = OrNull(standard);
        j["codec"] = OrNull(c.codec);
        j["audio_codec"] = OrNull(c.audioCodec);
        j["format_version"] = rd.FormatVersion();
        j["check_block_size"] = rd.KeyCheckBlockSize();
        j["ip_camera"] = rd.IpCamera();
        j["bank"] = OrNull(rd.BankName());
        AddRecordedFields(j, c.haveTime, c.firstTime, c.lastTime);
        j["duration_ms"] = pictures ? Json(duration) : Json(nullptr);
        AddIndexFacts(j, path, rd.Layout());
        // An opened clip can still end with an error or a warning from where the walk stopped;
        // each is null when absent.
        j["error"] = OrNull(WalkErrorText(end, false));
        j["warning"] = OrNull(WalkWarningText(end));
    } else {
        std::printf("clip            %s\n", path.c_str());
        std::printf("model           %s (family %d)\n", rd.ModelCode(), rd.Family());
        std::printf("records         %llu of %u announced (%llu video, %llu audio)\n",
                    (unsigned long long)(st.video + st.audio + st.other), rd.TotalRecords(),
                    (unsigned long long)st.video, (unsigned long long)st.audio);
        std::printf("key frames      %lld\n", (long long)c.keyFrames);
        if (pictures)
            std::printf("picture         %ux%u %s, codec %s\n", c.width, c.height,
                        standard.value_or("of no standard size").c_str(), Known(c.codec).c_str());
        else
            std::printf("picture         none\n");
        std::printf("audio           %lld blocks, codec %s\n", (long long)c.audioBlocks,
                    Known(c.audioCodec).c_str());
        std::printf("format          version %d, key check block %d\n", rd.FormatVersion(),
                    rd.KeyCheckBlockSize());
        if (rd.IpCamera())
            std::printf("ip camera       %d\n", rd.IpCamera());
        if (!rd.BankName().empty())
            std::printf("bank            %s\n", Printable(rd.BankName()).c_str());
        PrintRecorded(c.haveTime, c.firstTime, c.lastTime, times);
        if (pictures)
            std::printf("duration        %lld ms\n", (long long)duration);
    }
    // The facts are shown before the code is decided, so a damaged clip still reports what was
    // read up to the damage.
    return FinishWalk(path, end, false);
}

}  // namespace

void AddInfoCommand(CLI::App& app)
{
    auto times = std::make_shared<TIME_OPTIONS>();
    CLI::App* cmd = AddClipSetCommand(
        app,
        {"info", "what a clip holds: model, records, picture size and standard, codecs, times",
         "one JSON object per clip; null where a value is not known",
         "  0  every clip was read through (a clip ending inside a frame header is\n"
         "     read up to there, with a warning)\n"
         "  2  a clip could not be read, or is damaged\n",
         {"read", nullptr, "unreadable or damaged"}},
        [times](const std::string& path, Json* json) {
            // The reader is picked per path, so one run can mix AVI and export clips; both fill
            // the same JSON slot or print a table.
            return IsAviClip(path) ? InfoAvi(path, json, *times) : InfoExport(path, json, *times);
        });
    // The time options are shared with the per-clip lambda through the shared pointer, so values
    // parsed from the command line are seen when the clips run.
    AddTimeOptions(cmd, *times, true);
}
