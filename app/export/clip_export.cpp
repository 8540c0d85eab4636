// The export driver: the clip's frames through the decode loop or straight
// to the muxer, the sound through the player's decode path; export and AVI
// clips alike.
#include "app/export/clip_export.h"

#include <algorithm>
#include <vector>

#include "app/audio/avi_audio.h"
#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/header_sniff.h"
#include "app/export/burn_in.h"
#include "app/export/export_audio_block.h"
#include "app/export/export_muxer.h"
#include "app/export/export_scan.h"
#include "app/export/export_times.h"
#include "app/export/file_digest.h"
#include "app/info/clip_info_panel.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The last key frame before the range's start that may carry stream
// headers, kept so that a start that lacks them decodes as in the whole clip.
struct START_HEADERS {
    FRAME_RECORD record;
    std::vector<uint8_t> payload;
    bool held = false;

    // See is called for records up to the range's start. Before it, the latest key frame that may
    // carry headers is copied and record.payload is pointed at the copy. At the start, a frame
    // without headers gets the held ones through TakeStreamHeaders first.
    void See(const FRAME_RECORD& r, bool atStart, CFrameDecodeLoop& loop)
    {
        const bool carries =
            r.header.kind == FRAME_KEY && PayloadMayCarryStreamHeaders(r.payload, r.payloadLength, r.family);
        if (!atStart) {
            if (carries) {
                record = r;
                payload.assign(r.payload, r.payload + r.payloadLength);
                record.payload = payload.data();
                held = true;
            }
        } else if (held && !carries) {
            loop.TakeStreamHeaders(record);
        }
    }
};

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only spaces are trimmed, at both ends. A string of spaces alone gives "".
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string SizeText(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// Frames left out, as runs of consecutive frames with one reason.
void LeaveOut(std::vector<EXPORT_LEFT_OUT>& runs, int64_t frame, const std::string& reason)
{
    // A frame extends the last run only when it directly follows it with the same reason. Example:
    // 5 and 6 with one reason form 5-6, and a later 8 starts a new run.
    if (!runs.empty() && runs.back().last + 1 == frame && runs.back().reason == reason)
        runs.back().last = frame;
    else
        runs.push_back({frame, frame, reason});
}

// The first walk reports progress from 0 to 0.1, the second from 0.1 to 1.
constexpr double kFirstWalkShare = 0.1;

// A sound block's stamp on the repaired clock: moved as the picture read
// before it was moved, or as the one after it when the clock jumped between
// them; a block whose own stamp strays further goes with the picture before.
int64_t RepairedSoundMs(const std::vector<EXPORT_FRAME_ROW>& frames, const std::vector<int64_t>& rawMs,
                        const FRAME_RECORD& block, int64_t raw)
{
    // next is the first picture row whose record comes after the block's videoBefore. The picture
    // before is tried first, then the one after. Example: a picture raw at 5000 and repaired to
    // 2000 moves a block at 5040 to 2040, if that lies within kLongestStampStepMs of 2000.
    const size_t next = size_t(std::upper_bound(frames.begin(), frames.end(), block.videoBefore,
                                                [](uint32_t rec, const EXPORT_FRAME_ROW& f) { return rec < f.record; }) -
                               frames.begin());
    for (size_t k : {next - 1, next}) {
        // When next is 0, next - 1 wraps to the largest size_t, so the same size check skips it.
        if (k >= frames.size())  // also next - 1 before the first picture
            continue;
        const int64_t ms = raw + frames[k].ms - rawMs[k];
        if (ms >= frames[k].ms - kLongestStampStepMs && ms <= frames[k].ms + kLongestStampStepMs)
            return ms;
    }
    return next > 0 ? frames[next - 1].ms : raw;
}

}  // namespace

// Example: {3, 3} gives "frame 3 left out: ..." and {3, 7} gives "frames 3-7 left out: ...".
std::string LeftOutText(const EXPORT_LEFT_OUT& run)
{
    const std::string frames = run.first == run.last
                                   ? "frame " + std::to_string(run.first)
                                   : "frames " + std::to_string(run.first) + "-" + std::to_string(run.last);
    return frames + " left out: " + run.reason;
}

// The order of steps is: digest, first walk, stamp repair, range, mode choice, muxer open, second
// walk, finish. Each failure sets res.error and returns false. After the muxer opens, failures
// abort it.
bool ExportClip(const CLIP_EXPORT_OPTIONS& o, CLIP_EXPORT_RESULT* result)
{
    CLIP_EXPORT_RESULT& res = *result;
    res = CLIP_EXPORT_RESULT{};
    // Only fatal messages from the FFmpeg libraries are logged while exporting.
    av_log_set_level(AV_LOG_FATAL);
    auto cancelled = [&] { return o.cancel && o.cancel->load(); };

    FILE_DIGESTS digests;
    if (!DigestFile(o.clip, &digests, &res.error, o.cancel)) {
        res.cancelled = cancelled();
        return false;
    }
    res.sha256 = digests.sha256;

    // First walk: the frames' stamps, times, key frames and sizes; the sound's rate.
    EXPORT_SCAN scan;
    if (!ScanClipForExport(
            o.clip, [&](double done) { if (o.progress) o.progress(kFirstWalkShare * done); }, o.cancel, &scan)) {
        res.error = scan.error;
        return false;
    }
    std::vector<EXPORT_FRAME_ROW>& frames = scan.frames;
    if (frames.empty()) {
        res.error = "the clip holds no video frames";
        return false;
    }
    // One clock without jumps: the muxer needs rising times, and a recorder's
    // clock may jump or wrap.
    std::vector<int64_t> rawMs(frames.size());
    {
        for (size_t i = 0; i < frames.size(); ++i)
            rawMs[i] = frames[i].ms;
        // rawMs keeps the stamps from before the repair, because RepairedSoundMs needs each
        // picture's shift between the raw and the repaired clock.
        std::vector<int64_t> ms = rawMs;
        const STAMP_REPAIRS repairs = RepairStamps(ms, scan.intervalMs);
        res.stampRepairs = repairs.count;
        res.stampRepairFirst = repairs.firstFrame;
        res.stampRepairText = StampRepairText(repairs, scan.intervalMs);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i].ms = ms[i];
    }

    // The range.
    int64_t first = std::max<int64_t>(o.from, 0);
    int64_t last = std::min<int64_t>(o.to, int64_t(frames.size()) - 1);
    if (o.fromTime >= 0) {
        while (first < int64_t(frames.size()) && int64_t(frames[size_t(first)].time) < o.fromTime)
            ++first;
    }
    if (o.toTime >= 0) {
        while (last >= 0 && int64_t(frames[size_t(last)].time) > o.toTime)
            --last;
    }
    if (first > last) {
        res.error = "the range holds no frames";
        return false;
    }
    res.firstFrame = first;
    res.lastFrame = last;
    // start backs up to the key frame at or before first, or to frame 0. Frames from start to
    // first - 1 feed the decoder or the muxer, but are never counted as pictures or as left out.
    int64_t start = first;  // where writing or decoding begins
    while (start > 0 && !frames[size_t(start)].key)
        --start;

    // The coding of the range: its first frame with a picture.
    int codec = frames[size_t(first)].codec;
    for (int64_t i = first; i <= last; ++i) {
        if (frames[size_t(i)].picture) {
            codec = frames[size_t(i)].codec;
            break;
        }
    }
    const int width = scan.width, height = scan.height;
    // A wide (letterboxed) resolution can never be copied, so it forces the encode path.
    const bool letterboxed = (ClassifyResolution(uint32_t(width), uint32_t(height)) & RESOLUTION_WIDE_MASK) != 0;
    EXPORT_STREAMS streams;
    streams.container = o.mkv ? ExportContainer::Mkv : ExportContainer::Mp4;
    streams.width = width;
    streams.height = height;
    streams.crf = o.crf;
    // Matroska has no edit list to hide the pictures before the range.
    const bool cutNeedsEditList = start < first && o.mkv;
    // H.264 is copied only without letterboxing, burn-in or a Matroska cut. MJPEG is copied only
    // into Matroska without burn-in. Everything else is re-encoded.
    if (IsH264Codec(codec) && !letterboxed && !o.burnIn && !cutNeedsEditList) {
        streams.video = ExportVideo::CopyH264;
        res.videoMode = "copy h264";
    } else if (codec == CODEC_MJPEG && o.mkv && !o.burnIn) {
        streams.video = ExportVideo::CopyMjpeg;
        res.videoMode = "copy mjpeg";
    } else {
        streams.video = ExportVideo::EncodeH264;
        res.videoMode = "encode h264";
    }
    if (start < first)
        res.start = streams.video == ExportVideo::EncodeH264 ? ExportStart::Reencoded : ExportStart::EditList;
    // The last entry in setsAt's order whose position is at or before start gives the muxer its
    // parameter sets.
    for (const auto& [at, sets] : scan.setsAt) {
        if (at <= start)
            streams.parameterSets = sets;
    }
    streams.audioRate = scan.audioRate;
    streams.pcmAudio = o.mkv;
    CClipInfoPanel panel;
    panel.SetClip(o.clip, scan.ipCamera);
    if (scan.avi)
        panel.FromAviInfo(scan.firstInfo);
    else
        panel.FromFrameHeader(scan.firstHeader);
    EXPORT_METADATA& md = streams.metadata;
    // A first-frame time of 0 is written as -1, meaning no creation time.
    md.creationUtc = frames[size_t(first)].time ? int64_t(frames[size_t(first)].time) : -1;
    md.camera = "Camera " + Trim(panel.Texts().camera);
    md.sourceName = BaseName(o.clip);
    md.sourceSha256 = digests.sha256;
    md.title = md.sourceName + " " + Trim(panel.Texts().time);
    md.frameRange = std::to_string(first) + "-" + std::to_string(last);
    md.stampRepairs = res.stampRepairText;
    md.timeOffset = o.timeOffset;
    res.firstTimeUtc = md.creationUtc;

    CExportMuxer muxer;
    if (!muxer.Open(o.out, streams)) {
        res.error = muxer.Error();
        return false;
    }

    // Second walk: the pictures and the sound of the range.
    const int64_t originMs = frames[size_t(first)].ms;
    const int64_t lastMs = frames[size_t(last)].ms;
    const int64_t total = last - start + 1;
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    std::vector<uint8_t> captioned;
    bool failed = false, wroteKey = false;
    // How long a picture shows: up to the next one; the last one as long as
    // the one before.
    auto Duration = [&](size_t i) {
        return i + 1 < frames.size() ? frames[i + 1].ms - frames[i].ms
               : i > 0               ? frames[i].ms - frames[i - 1].ms
                                     : int64_t(scan.intervalMs);
    };
    auto Progress = [&](int64_t index) {
        if (o.progress)
            o.progress(kFirstWalkShare + (1 - kFirstWalkShare) * double(index - start + 1) / double(total));
    };
    // One video frame: decode, or the coded picture, are asked for only
    // when needed; burnIn sets the panel from the frame's own facts.
    struct FRAME_IN {
        std::function<FrameOutcome()> decode;
        std::function<bool(const uint8_t*&, size_t&)> coded;
        std::function<void()> burnInFacts;
    };
    // Frames outside start..last are ignored, as is everything after a write failure or a cancel.
    // When encoding, frames before first are decoded only to prime the decoder. When copying, they
    // are written but not counted.
    auto OnVideo = [&](int64_t index, const FRAME_IN& in) {
        if (failed || index < start || index > last || cancelled())
            return;
        const EXPORT_FRAME_ROW& row = frames[size_t(index)];
        const int64_t pts = row.ms - originMs;
        const int64_t duration = Duration(size_t(index));
        if (streams.video == ExportVideo::EncodeH264) {
            const FrameOutcome outcome = in.decode();
            if (index < first)
                return;
            if (outcome != FrameOutcome::Decoded) {
                ++res.undecodable;
                LeaveOut(res.leftOut, index,
                         outcome == FrameOutcome::Waiting ? "no picture (no key frame decoded before it)"
                                                          : "no picture (it does not decode)");
            } else if (int(loop.Width()) != width || int(loop.Height()) != height) {
                ++res.undecodable;
                LeaveOut(res.leftOut, index,
                         "its picture is " + SizeText(int(loop.Width()), int(loop.Height())) + ", the export's " +
                             SizeText(width, height));
            } else {
                const uint8_t* picture = loop.Picture();
                if (o.burnIn) {
                    captioned.assign(loop.Picture(), loop.Picture() + loop.PictureSize());
                    in.burnInFacts();
                    const PANEL_TEXTS texts = panel.Texts();
                    BurnInText(captioned.data(), width, height,
                               {Trim(texts.time), "CAMERA " + Trim(texts.camera)});
                    picture = captioned.data();
                }
                if (!muxer.WritePicture(picture, pts, duration))
                    failed = true;
                else
                    ++res.pictures;
            }
        } else {
            const uint8_t* data;
            size_t length;
            std::string reason;
            if (!row.picture || !in.coded(data, length))
                reason = "no picture";
            else if (row.codec != codec)
                reason = "its coding differs from the export's";
            else if (!wroteKey && !row.key)
                reason = "no picture (its key frame is not in the clip)";
            else if (streams.video == ExportVideo::CopyH264 && row.width > 0 &&
                     (row.width != width || row.height != height))
                reason = "its picture is " + SizeText(row.width, row.height) + ", the export's " +
                         SizeText(width, height);
            if (!reason.empty()) {
                if (index >= first) {
                    ++res.undecodable;
                    LeaveOut(res.leftOut, index, reason);
                }
                return;
            }
            if (!muxer.WriteCoded(data, length, row.key, pts, duration)) {
                failed = true;
                return;
            }
            wroteKey = true;
            if (index >= first)
                ++res.pictures;
        }
        Progress(index);
    };
    std::vector<int16_t> samples;
    // A block whose rate differs from the scan's, or whose time falls outside the range's
    // pictures, is dropped. 8-bit samples are recentred: 200 becomes (200 - 128) * 256 = 18432.
    // Sizes other than 8 and 16 bits are dropped.
    auto OnSound = [&](const AUDIO_PCM& pcm, int64_t ms) {
        if (failed || scan.audioRate == 0 || int(pcm.rate) != scan.audioRate || cancelled())
            return;
        if (ms < originMs || ms > lastMs)  // the blocks within the range's pictures
            return;
        if (pcm.bits == 16) {
            samples.resize(pcm.bytes / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(pcm.data[2 * i] | pcm.data[2 * i + 1] << 8);
        } else if (pcm.bits == 8) {
            samples.resize(pcm.bytes);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t((int(pcm.data[i]) - 128) * 256);
        } else {
            return;
        }
        if (!muxer.WriteAudio(samples.data(), samples.size(), ms - originMs))
            failed = true;
    };

    CAudioDecodePath audio;
    bool complete = false;
    std::string walkError;
    // AVI frames carry their audio bytes alongside the picture. The bytes accumulate until Add
    // reports a complete block, which is then stamped with runMs, the time of the frame where the
    // block began.
    if (scan.avi) {
        CAviAudioAssembly assembly;
        int64_t runMs = 0;
        CAviClipWalker walker;
        complete = walker.Run(o.clip, [&](const AVI_WALK_FRAME& f) {
            const int64_t index = f.index;
            AVI_FRAME_CHUNK chunk;
            const bool located =
                ParseAviFrameChunk(f.chunk, f.size, scan.aviVariant, scan.aviCheckBlockSize, &chunk);
            FRAME_IN in;
            in.decode = [&] { return loop.DecodeAviChunk(f.chunk, f.size, scan.aviVariant, scan.aviCheckBlockSize); };
            in.coded = [&](const uint8_t*& data, size_t& length) {
                return located &&
                       CodedH264Picture(f.chunk + chunk.pictureOffset, chunk.pictureLength,
                                        AviPictureCodec(chunk, scan.aviVariant), data, length);
            };
            in.burnInFacts = [&] {
                if (located && chunk.hasInfo)
                    panel.FromAviInfo(chunk.info);
            };
            OnVideo(index, in);
            // A walk frame past the scanned rows takes the last frame's time.
            const int64_t ms = index < int64_t(frames.size()) ? frames[size_t(index)].ms : lastMs;
            if (assembly.Length() == 0)
                runMs = ms;
            if (assembly.Add(f.audio, f.audioSize)) {
                const AVI_AUDIO_PLAY play = AviAudioPlay(walker.Reader().IsPcmAddressed(), AviFamily(scan.aviVariant));
                AudioFormat format{};
                for (int i = 0; i < 4; ++i)
                    format.words[i] = play.format.word[i];
                AUDIO_PCM pcm{};
                if (audio.Decode(uint32_t(assembly.Length()), assembly.Data(), play.codec, &format,
                                 play.trimPcmUnits, false, &pcm))
                    OnSound(pcm, runMs);
                assembly.Clear();
            }
        });
        walkError = walker.Error();
    } else {
        std::vector<uint8_t> scratch;
        // index counts records from 0. Start headers are tracked only when encoding, and only up
        // to start.
        int64_t index = -1;
        START_HEADERS startHeaders;
        CClipWalker walker;
        complete = walker.Run(
            o.clip,
            [&](const FRAME_RECORD& r) {
                ++index;
                if (streams.video == ExportVideo::EncodeH264 && index <= start)
                    startHeaders.See(r, index == start, loop);
                FRAME_IN in;
                in.decode = [&] { return loop.DecodeRecord(r); };
                in.coded = [&](const uint8_t*& data, size_t& length) {
                    return CodedH264Picture(r.payload, r.payloadLength, frames[size_t(index)].codec, data, length);
                };
                in.burnInFacts = [&] {
                    FRAME_HEADER header = r.header;
                    panel.FromFrameHeader(header);
                };
                // A record past the scanned rows is not passed to OnVideo, so in.coded never
                // indexes frames out of range.
                if (index < int64_t(frames.size()))
                    OnVideo(index, in);
            },
            [&](const FRAME_RECORD& r) {
                AUDIO_PCM pcm{};
                if (failed || scan.audioRate == 0 || !DecodeExportAudioBlock(audio, r, scratch, &pcm))
                    return;
                const int64_t raw = StampMsOf(r, walker.Reader().FrameInterval());
                // Sound stamps are moved only when picture stamps were repaired. Otherwise the raw
                // stamp is used.
                OnSound(pcm, res.stampRepairs == 0 ? raw : RepairedSoundMs(frames, rawMs, r, raw));
            });
        walkError = walker.Error();
    }
    // Cancel is checked first, then an incomplete walk, then a write failure. Each one aborts the
    // muxer instead of finishing the file.
    if (cancelled()) {
        muxer.Abort();
        res.cancelled = true;
        res.error = "cancelled";
        return false;
    }
    if (!complete) {
        muxer.Abort();
        res.error = walkError;
        return false;
    }
    if (failed) {
        muxer.Abort();
        if (res.error.empty())
            res.error = muxer.Error();
        return false;
    }
    if (!muxer.Finish()) {
        res.error = muxer.Error();
        return false;
    }
    res.psnr = muxer.Psnr();
    res.audioSamples = muxer.AudioSamples();
    res.audioRate = scan.audioRate;
    // The audio offset is reported only when some audio was written.
    if (res.audioSamples > 0)
        res.audioOffsetMs = muxer.FirstAudioMs();
    return true;
}
