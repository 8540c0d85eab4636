// ReadClipHeader: export clips through the reader and the record index's
// header walk, AVI clips through the AVI reader.
#include "app/set/clip_header.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/avi_reader.h"
#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/record_index.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/frame_decode_loop.h"

namespace {

// Keeps the first video record's header and stamp and notes audio.
class CFirstRecord : public CRecordSink {
public:
    // Only the first video record is kept; later ones still return true so the reader carries on,
    // and they change nothing here.
    bool PushVideo(int recordFamily, int recordTimeMode, const TIME_STAMP& recordStamp, const FRAME_HEADER& h,
                   const uint8_t*, uint16_t, uint32_t, const uint8_t*) override
    {
        if (!video) {
            video = true;
            family = recordFamily;
            timeMode = recordTimeMode;
            stamp = recordStamp;
            header = h;
        }
        return true;
    }
    // Any audio record sets the flag; its contents are ignored.
    bool PushAudio(int, int, const TIME_STAMP&, const FRAME_HEADER&, const uint8_t*) override
    {
        audio = true;
        return true;
    }
    bool video = false, audio = false;
    int family = 0, timeMode = 0;
    TIME_STAMP stamp;
    FRAME_HEADER header{};
};

// Discards every report call, so header reading never writes to a clip report.
class CNoReport : public CClipReport {
public:
    void ReportInvalidFile(const std::string&) override {}
    void ClearClipTotal() override {}
    void SetClipFacts(int, int, const std::string&, const std::string&) override {}
};

// The span of a whole clip between two stamps (no 10-second window).
int64_t SpanMs(const TIME_STAMP& a, const TIME_STAMP& b, int timeMode, int intervalMs)
{
    // In tick mode only the low fields count, each step being one frame interval; otherwise high
    // is seconds and low microseconds, e.g. a = {100, 500000}, b = {102, 250000} gives 2000 +
    // (-250000 / 1000) = 1750 ms.
    if (timeMode == TIME_MODE_TICKS)
        return (int64_t(b.low) - int64_t(a.low)) * intervalMs;
    return (int64_t(b.high) - int64_t(a.high)) * 1000 + (int64_t(b.low) - int64_t(a.low)) / 1000;
}

bool ReadExportHeader(const std::string& path, SET_CLIP* clip, std::string* error)
{
    CNoReport report;
    CFirstRecord first;
    CExportReader reader(&report, &first);
    if (!reader.Open(path)) {
        *error = reader.ErrorDetail().empty() ? "not an export clip" : reader.ErrorDetail();
        return false;
    }
    clip->ipCamera = reader.IpCamera();
    // Feeds records into first so the first video header and stamp are known before the index is
    // built.
    reader.ReadRecords(1, COUNT_VIDEO, LIMIT_RECORDS);

    // The index supplies the frame count, the damage flag, the audio search and the first and last
    // record times, without the reader.
    CRecordIndex index;
    index.Build(path, reader.Layout());
    clip->headerDamaged = index.Damaged();
    clip->frames = int64_t(index.VideoCount());
    const uint64_t records = index.RecordCount();
    RECORD_ENTRY e{};
    // The scan stops at the first audio record, so a clip with early sound costs only a few
    // entries.
    for (uint64_t r = 0; r < records && !clip->sound; ++r)
        clip->sound = index.Entry(r, &e) && e.type == RECORD_AUDIO;
    if (records && index.Entry(0, &e)) {
        clip->haveTime = true;
        clip->firstTime = e.time;
        index.Entry(records - 1, &e);
        clip->lastTime = e.time;
    }
    // Without any video record, start and duration come from the index's whole-second record times
    // alone, and a clip with no records at all is rejected.
    if (!first.video) {
        if (!clip->haveTime) {
            *error = reader.ErrorDetail().empty() ? "the clip holds no records" : reader.ErrorDetail();
            return false;
        }
        clip->startMs = int64_t(clip->firstTime) * 1000;
        clip->durationMs = (int64_t(clip->lastTime) - clip->firstTime) * 1000;
        return true;
    }
    const FRAME_HEADER& h = first.header;
    clip->camera = int(h.camera);
    clip->width = h.width;
    clip->height = h.height;
    clip->codec = PayloadCodec(h.codecName, first.family);
    // Only for record family 5 are the milliseconds within the second added, taken from the
    // header's micros; other families start on a whole second.
    clip->startMs = int64_t(h.time) * 1000 + (first.family == 5 ? h.micros / 1000 % 1000 : 0);
    const int interval = reader.FrameInterval();

    // The last video frame's stamp, read from its own header.
    TIME_STAMP last = first.stamp;
    uint64_t lastRecord = 0;
    // A second reader is seeked to the last video record so that record's own stamp is read; if
    // any step fails, last stays the first stamp, the span is 0 and the duration becomes one
    // interval.
    if (clip->frames > 1 && index.VideoRecord(uint64_t(clip->frames - 1), &lastRecord) &&
        index.Entry(lastRecord, &e)) {
        CFirstRecord tail;
        CExportReader tailReader(&report, &tail);
        if (tailReader.Open(path)) {
            if (tailReader.SeekToOffset(e.offset) && tailReader.ReadRecords(1, COUNT_VIDEO, LIMIT_RECORDS) && tail.video)
                last = tail.stamp;
        }
    }
    int64_t span = SpanMs(first.stamp, last, first.timeMode, interval);
    // Rejects spans that are negative or longer than four intervals per frame plus an hour; e.g.
    // 100 frames at 40 ms allow up to 3616000 ms, and beyond that the span becomes 99 × 40 = 3960
    // ms.
    if (span < 0 || span > int64_t(clip->frames) * interval * 4 + 3600000)
        span = (clip->frames - 1) * interval;  // stamps that make no sense: count frames
    // The last frame's own interval is added, so 3960 ms of span gives a 4000 ms duration.
    clip->durationMs = span + interval;
    return true;
}

constexpr size_t kAviBuffer = 4718593;
constexpr size_t kAviPadding = 64;

// The information block of frame n, from the first bytes of its chunk.
bool AviFrameInfo(CAviReader& reader, uint32_t n, int variant, uint32_t checkBlockSize, AVI_FRAME_CHUNK* out)
{
    // Only the chunk's first 512 bytes are read; the information block must parse from them.
    uint8_t prefix[512];
    size_t size = sizeof prefix;
    if (!reader.ReadFramePrefix(n, prefix, &size) || size == 0)
        return false;
    // A chunk that parses but has no information block counts as a miss, so callers try the next
    // frame.
    return ParseAviFrameChunk(prefix, size, variant, checkBlockSize, out) && out->hasInfo;
}

bool ReadAviHeader(const std::string& path, SET_CLIP* clip, std::string* error)
{
    CAviReader reader;
    if (!reader.Open(path)) {
        *error = "not a recorder's AVI clip";
        return false;
    }
    clip->avi = true;
    const int variant = reader.GetVariant();
    const uint32_t frames = reader.GetFrameCount();
    EXT1_RECORD ext;
    // 16 is used when the file has no extension record; otherwise the record's check block size is
    // used.
    uint32_t checkBlock = 16;
    if (reader.GetExtension(&ext)) {
        checkBlock = ext.checkBlockSize;
        if (std::memcmp(ext.infoTag, "IPCH", 4) == 0)
            clip->ipCamera = int(ext.ipCamera);
    }
    clip->frames = frames;
    clip->sound = reader.HasAudio();
    if (frames == 0) {
        *error = "the clip has no video frames";
        return false;
    }
    AVI_FRAME_CHUNK c;
    // Searches at most the first 64 frames for one with an information block, which gives the
    // start time and camera; if none has one, haveTime stays false.
    for (uint32_t n = 0; n < frames && n < 64; ++n) {
        if (AviFrameInfo(reader, n, variant, checkBlock, &c)) {
            clip->haveTime = true;
            clip->firstTime = clip->lastTime = c.info.time;
            clip->camera = c.info.camera;
            break;
        }
    }
    // Walks back from the last frame over at most 64 frames (for 100 frames, n runs 99 down to 36)
    // for the end time.
    for (uint32_t n = frames; n-- > 0 && frames - n <= 64;) {
        if (AviFrameInfo(reader, n, variant, checkBlock, &c)) {
            clip->lastTime = c.info.time;
            break;
        }
    }

    // The frame period from the first frame, the picture size and codec
    // from the first frame that decodes.
    std::unique_ptr<uint8_t[]> video(new uint8_t[kAviBuffer]), audio(new uint8_t[64001]);
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    uint32_t period = 0;
    reader.SeekFrame(0);
    for (uint32_t n = 0; n < frames && n < 64; ++n) {
        // The size offered leaves kAviPadding bytes spare at the end of the buffer, so the memset
        // after the read always stays inside it.
        size_t videoSize = kAviBuffer - kAviPadding, audioSize = 64001;
        uint32_t duration = 0;
        if (!reader.ReadFrame(video.get(), &videoSize, audio.get(), &audioSize, &duration))
            break;
        // The frame period is taken from the first frame read, even if that frame does not decode.
        if (period == 0)
            period = duration;
        // Zeroes the bytes after the frame data before it is parsed and decoded.
        std::memset(video.get() + videoSize, 0, kAviPadding);
        AVI_FRAME_CHUNK parsed;
        // The codec comes from the first chunk that parses, and the loop goes on until a picture
        // decodes, which gives width and height.
        if (clip->codec < 0 && ParseAviFrameChunk(video.get(), videoSize, variant, checkBlock, &parsed))
            clip->codec = AviPictureCodec(parsed, variant);
        if (loop.DecodeAviChunk(video.get(), videoSize, variant, checkBlock) == FrameOutcome::Decoded) {
            clip->width = loop.Width();
            clip->height = loop.Height();
            break;
        }
    }
    // Falls back to 40 ms per frame when no frame gave a duration.
    if (period == 0)
        period = 40;
    clip->startMs = int64_t(clip->firstTime) * 1000;
    // The duration comes from frame count × period, not from the first and last frame times.
    clip->durationMs = int64_t(frames) * period;
    return true;
}

}  // namespace

void NameCamera(SET_CLIP* clip)
{
    // The unsigned wrap admits only 1..8: 0 becomes a huge value and fails, and 3 gives "IP 3"
    // with order 1003, after numbered cameras below 1000.
    if (unsigned(clip->ipCamera) - 1u < 8u) {
        clip->cameraName = "IP " + std::to_string(clip->ipCamera);
        clip->cameraOrder = 1000 + clip->ipCamera;
    } else if (clip->camera >= 0) {
        // Camera numbers start at 0 in frames but are shown from 1, with the raw number as sort
        // order.
        clip->cameraName = std::to_string(int64_t(clip->camera) + 1);
        clip->cameraOrder = clip->camera;
    } else {
        clip->cameraName.assign(1, '?');
        // Unknown cameras sort after every named one.
        clip->cameraOrder = 1 << 30;
    }
}

bool ReadClipHeader(const std::string& path, SET_CLIP* clip, std::string* error)
{
    clip->path = path;
    clip->fileName = std::filesystem::path(path).filename().string();
    // The file's type picks the reader, and a failed read still gets a camera name below.
    const bool ok = IsAviClip(path) ? ReadAviHeader(path, clip, error) : ReadExportHeader(path, clip, error);
    NameCamera(clip);
    return ok;
}
