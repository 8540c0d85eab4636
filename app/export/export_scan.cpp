// The first walk of an export, for export and AVI clips.
#include "app/export/export_scan.h"

#include <algorithm>
#include <map>

#include "app/audio/avi_audio.h"
#include "app/clipfiles/codec_id.h"
#include "app/export/annexb.h"
#include "app/export/export_audio_block.h"
#include "app/video/h264/h264_syntax.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

namespace {

// A stamp in milliseconds on one clock for the whole clip: clock stamps are
// seconds and microseconds, tick stamps count frame intervals.
int64_t StampMs(const TIME_STAMP& s, int timeMode, int intervalMs)
{
    // Tick stamps count frame intervals in low and ignore high: low 25 at a 40 ms interval gives
    // 1000 ms.
    if (timeMode == TIME_MODE_TICKS)
        return int64_t(s.low) * intervalMs;
    // Clock stamps hold seconds in high and microseconds in low, so high 3 and low 250999 give
    // 3250 ms, with the part below a millisecond dropped.
    return int64_t(s.high) * 1000 + int64_t(s.low) / 1000;
}

// Both sides must be from 1 to 16384, so an unknown size (0) or a damaged one never takes part in
// the choice of the stream's size.
bool SaneSize(int w, int h)
{
    return w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

// The H.264 facts of a coded picture: key frame, parameter sets, SPS size.
struct H264_TRACK {
    // Kept across calls, so a picture without an SPS takes the size of the last SPS that parsed; 0
    // until the first one does.
    int width = 0, height = 0;

    // Sets row.key when any NAL unit is of type 5, so the caller must clear key first. frame is
    // the index the row will get once it is pushed.
    void See(const uint8_t* data, size_t length, int64_t frame, EXPORT_FRAME_ROW& row, EXPORT_SCAN& scan)
    {
        for (const NAL_SPAN& n : SplitAnnexB(data, length)) {
            if (n.type == 5)
                row.key = true;
            SPS_FIELDS sps;
            // The SPS is parsed past its one-byte NAL header; when the parse fails, the previous
            // size stays in force.
            if (n.type == 7 && n.length > 1 && ParseSps(data + n.offset + 1, n.length - 1, sps)) {
                width = sps.width;
                height = sps.height;
            }
        }
        std::vector<uint8_t> sets = ParameterSets(data, length);
        // Only a change is kept: frames 0, 50 and 100 carrying the same sets give one entry at
        // frame 0, and different sets at frame 100 would add a second entry at 100.
        if (!sets.empty() && (scan.setsAt.empty() || scan.setsAt.back().second != sets))
            scan.setsAt.emplace_back(frame, std::move(sets));
        row.width = width;
        row.height = height;
    }
};

// The most common of the frames' known picture sizes: one damaged header
// does not decide the stream's size.
void PickStreamSize(EXPORT_SCAN& scan)
{
    // The map is ordered by width and then height, and only a strictly higher count replaces the
    // choice, so a tie goes to the smaller size.
    std::map<std::pair<int, int>, int64_t> counts;
    for (const EXPORT_FRAME_ROW& r : scan.frames) {
        if (SaneSize(r.width, r.height))
            ++counts[{r.width, r.height}];
    }
    // When no frame has a sane size, scan.width and scan.height keep their values from the reset
    // in ScanClipForExport, which are 0.
    int64_t best = 0;
    for (const auto& [size, n] : counts) {
        if (n > best) {
            best = n;
            scan.width = size.first;
            scan.height = size.second;
        }
    }
}

bool ScanExport(const std::string& clip, const std::function<void(double)>& progress, EXPORT_SCAN& scan)
{
    CAudioDecodePath audio;
    std::vector<uint8_t> scratch;
    H264_TRACK h264;
    CClipWalker walker;
    const bool complete = walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            // Progress is reported once every 16 frames, as the read position over the file size,
            // clamped to 1.
            const uint64_t size = walker.Reader().FileSize();
            if (progress && size > 0 && scan.frames.size() % 16 == 0)
                progress(double(std::min(walker.Reader().Position(), size)) / double(size));
            EXPORT_FRAME_ROW row;
            row.codec = CFrameDecodeLoop::CodecOf(r);
            row.time = r.header.time;
            row.record = r.recordIndex;
            row.ms = StampMs(r.stamp, r.timeMode, walker.Reader().FrameInterval());
            row.width = int(r.header.width);
            row.height = int(r.header.height);
            row.key = r.header.kind == FRAME_KEY;
            row.picture = r.payloadLength > 0;
            const uint8_t* data;
            size_t length;
            if (IsH264Codec(row.codec)) {
                // For H.264 the key flag comes only from IDR units that See finds, not from the
                // header's kind. A payload that yields no picture leaves the row without one.
                row.key = false;
                row.picture = CodedH264Picture(r.payload, r.payloadLength, row.codec, data, length);
                if (row.picture)
                    h264.See(data, length, int64_t(scan.frames.size()), row, scan);
            }
            // The first frame's header is kept whether or not that frame has a picture.
            if (scan.frames.empty())
                scan.firstHeader = r.header;
            scan.frames.push_back(row);
        },
        [&](const FRAME_RECORD& r) {
            // Once a rate is known, the short-circuit stops any later block from being decoded.
            // Only 8- or 16-bit PCM counts.
            AUDIO_PCM pcm{};
            if (scan.audioRate == 0 && DecodeExportAudioBlock(audio, r, scratch, &pcm) &&
                (pcm.bits == 8 || pcm.bits == 16))
                scan.audioRate = int(pcm.rate);
        });
    if (!complete) {
        // Adds the "invalid clip: " prefix only when the walker could not open the clip at all.
        scan.error = walker.Opened() ? walker.Error() : "invalid clip: " + walker.Error();
        return false;
    }
    scan.intervalMs = walker.Reader().FrameInterval();
    return true;
}

bool ScanAvi(const std::string& clip, const std::function<void(double)>& progress, EXPORT_SCAN& scan)
{
    scan.avi = true;
    CAudioDecodePath audio;
    CAviAudioAssembly assembly;
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    H264_TRACK h264;
    bool haveInfo = false;
    int decodedWidth = 0, decodedHeight = 0;
    // A count per frame duration in the range 1 to 1000 ms. The most common duration becomes the
    // nominal interval.
    std::map<uint32_t, int64_t> durations;
    // The running sum of the durations walked so far. Each frame's stamp is the clock before its
    // own duration is added.
    int64_t clock = 0;
    CAviClipWalker walker;
    // Empty chunks (passed over by the reader) are frames without a picture,
    // their times spread over the interval they fall in.
    auto padTo = [&](uint32_t index) {
        // Fills the rows from the current count up to index - 1. For example, with 10 rows, the
        // last at 400 ms, the clock at 480 and index 13, gaps is 4, so rows 10 to 12 get 420, 440
        // and 460 ms. Each copies the previous frame's time and has no picture and no key.
        const size_t from = scan.frames.size();
        if (index <= from)
            return;
        // With no earlier row, the spread starts at the clock, so span is 0.
        const int64_t at = from ? scan.frames.back().ms : clock, span = clock - at;
        const int64_t gaps = int64_t(index) - int64_t(from) + 1;
        for (size_t j = from; j < index; ++j) {
            EXPORT_FRAME_ROW empty;
            empty.ms = at + span * int64_t(j - from + 1) / gaps;
            empty.time = from ? scan.frames[from - 1].time : 0;
            scan.frames.push_back(empty);
        }
    };
    const bool complete = walker.Run(clip, [&](const AVI_WALK_FRAME& f) {
        if (progress && walker.FrameCount() > 0 && f.index % 16 == 0)
            progress(double(f.index) / double(walker.FrameCount()));
        // Padding first keeps each row at the position given by f.index.
        padTo(f.index);
        EXPORT_FRAME_ROW row;
        row.ms = clock;
        clock += f.durationMs;
        // Durations outside 1 to 1000 ms still move the clock, but they do not vote for the
        // interval.
        if (f.durationMs > 0 && f.durationMs <= 1000)
            ++durations[f.durationMs];
        AVI_FRAME_CHUNK chunk;
        // A chunk that does not parse still gives a row, with codec 0 and no picture.
        if (ParseAviFrameChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), &chunk)) {
            row.codec = AviPictureCodec(chunk, walker.Variant());
            row.picture = chunk.pictureLength > 0;
            if (chunk.hasInfo) {
                row.time = chunk.info.time;
                // Only the first chunk that carries info is kept as firstInfo; later ones only set
                // their own row's time.
                if (!haveInfo)
                    scan.firstInfo = chunk.info;
                haveInfo = true;
            }
            const uint8_t* data;
            size_t length;
            if (IsH264Codec(row.codec)) {
                row.picture = CodedH264Picture(f.chunk + chunk.pictureOffset, chunk.pictureLength, row.codec, data,
                                               length);
                if (row.picture)
                    h264.See(data, length, int64_t(scan.frames.size()), row, scan);
            } else {
                // The AVI step decodes every chunk in order; only Motion JPEG
                // pictures stand alone.
                row.key = row.codec == CODEC_MJPEG || scan.frames.empty();
            }
        }
        // The size of the first picture that decodes, for codings whose
        // chunks do not state it (the chunk is prepared in place: last).
        if (decodedWidth == 0 && !IsH264Codec(row.codec) &&
            loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize()) ==
                FrameOutcome::Decoded) {
            // Latches on the first successful decode. Until then every non-H.264 chunk is offered
            // to the decoder, and rows before it keep a width of 0.
            decodedWidth = int(loop.Width());
            decodedHeight = int(loop.Height());
        }
        if (!IsH264Codec(row.codec) && decodedWidth > 0) {
            row.width = decodedWidth;
            row.height = decodedHeight;
        }
        scan.frames.push_back(row);
        // The assembly gathers audio pieces until Add reports a whole block. That block is decoded
        // once, and the assembly is then cleared.
        if (scan.audioRate == 0 && assembly.Add(f.audio, f.audioSize)) {
            const AVI_AUDIO_PLAY play =
                AviAudioPlay(walker.Reader().IsPcmAddressed(), AviFamily(walker.Variant()));
            AudioFormat format{};
            // Copies the four format words from the play settings into the decoder's format.
            for (int i = 0; i < 4; ++i)
                format.words[i] = play.format.word[i];
            AUDIO_PCM pcm{};
            if (audio.Decode(uint32_t(assembly.Length()), assembly.Data(), play.codec, &format, play.trimPcmUnits,
                             false, &pcm) &&
                (pcm.bits == 8 || pcm.bits == 16))
                scan.audioRate = int(pcm.rate);
            assembly.Clear();
        }
    });
    if (!complete) {
        scan.error = walker.Opened() ? walker.Error() : "invalid clip: " + walker.Error();
        return false;
    }
    // Adds the empty chunks after the last frame walked, up to the walker's frame count.
    padTo(walker.FrameCount());
    scan.aviVariant = walker.Variant();
    scan.aviCheckBlockSize = walker.CheckBlockSize();
    scan.ipCamera = walker.IpCamera();
    // Same choice as in PickStreamSize: the most common duration wins, and a tie goes to the
    // shorter one. With no duration in range, the interval stays 40.
    int64_t best = 0;
    for (const auto& [ms, n] : durations) {
        if (n > best) {
            best = n;
            scan.intervalMs = int(ms);
        }
    }
    return true;
}

}  // namespace

int64_t StampMsOf(const FRAME_RECORD& r, int intervalMs)
{
    return StampMs(r.stamp, r.timeMode, intervalMs);
}

bool IsH264Codec(int codec)
{
    // These three codec ids are carried as H.264.
    return codec == CODEC_FAMILY4 || codec == CODEC_FAMILY5 || codec == CODEC_H264;
}

// Family 4 pictures lose their length header, and the result comes from StripLengthHeader. Other
// codings pass through unchanged and count as a picture only when they are not empty.
bool CodedH264Picture(const uint8_t* payload, size_t length, int codec, const uint8_t*& data, size_t& out)
{
    data = payload;
    out = length;
    if (codec == CODEC_FAMILY4)
        return StripLengthHeader(data, out);
    return out > 0;
}

bool ScanClipForExport(const std::string& clip, const std::function<void(double)>& progress,
                       const std::atomic<bool>* cancel, EXPORT_SCAN* scan)
{
    *scan = EXPORT_SCAN{};
    (void)cancel;
    // Clips that IsAviClip accepts take the AVI walk; all others take the export walk.
    const bool ok = IsAviClip(clip) ? ScanAvi(clip, progress, *scan) : ScanExport(clip, progress, *scan);
    if (!ok)
        return false;
    // The stream size is chosen only after a walk that reaches the clip's end.
    PickStreamSize(*scan);
    return true;
}
