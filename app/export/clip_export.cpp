// The export driver: the clip's frames through the decode loop or straight
// to the muxer, the sound through the player's decode path.
#include "app/export/clip_export.h"

#include <algorithm>
#include <vector>

#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/header_sniff.h"
#include "app/export/annexb.h"
#include "app/export/burn_in.h"
#include "app/export/export_audio_block.h"
#include "app/export/export_muxer.h"
#include "app/export/file_digest.h"
#include "app/info/clip_info_panel.h"
#include "app/video/h264/h264_syntax.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// What the first walk learns of each video frame.
struct FRAME_FACTS_ROW {
    int64_t ms = 0;  // stamp on the clip's own clock
    uint32_t time = 0;
    bool key = false;
    int codec = 0;
};

bool IsH264(int codec)
{
    return codec == CODEC_FAMILY4 || codec == CODEC_FAMILY5 || codec == CODEC_H264;
}

// A stamp in milliseconds on one clock for the whole clip: clock stamps are
// seconds and microseconds, tick stamps count frame intervals.
int64_t StampMs(const TIME_STAMP& s, int timeMode, int intervalMs)
{
    if (timeMode == TIME_MODE_TICKS)
        return int64_t(s.low) * intervalMs;
    return int64_t(s.high) * 1000 + int64_t(s.low) / 1000;
}

// The picture of an H.264 record without the family-4 length header.
bool CodedPicture(const FRAME_RECORD& r, int codec, const uint8_t*& data, size_t& length)
{
    data = r.payload;
    length = r.payloadLength;
    if (codec == CODEC_FAMILY4)
        return StripLengthHeader(data, length);
    return length > 0;
}

// The last key frame before the range's start that may carry stream
// headers, kept so that a start that lacks them decodes as in the whole clip.
struct START_HEADERS {
    FRAME_RECORD record;
    std::vector<uint8_t> payload;
    bool held = false;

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

bool HasIdr(const uint8_t* data, size_t length)
{
    for (const NAL_SPAN& n : SplitAnnexB(data, length)) {
        if (n.type == 5)
            return true;
    }
    return false;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

constexpr double kFirstWalkShare = 0.1;

}  // namespace

bool ExportClip(const CLIP_EXPORT_OPTIONS& o, CLIP_EXPORT_RESULT* result)
{
    CLIP_EXPORT_RESULT& res = *result;
    res = CLIP_EXPORT_RESULT{};
    av_log_set_level(AV_LOG_FATAL);
    auto cancelled = [&] { return o.cancel && o.cancel->load(); };

    FILE_DIGESTS digests;
    if (!DigestFile(o.clip, &digests, &res.error, o.cancel)) {
        res.cancelled = cancelled();
        return false;
    }
    res.sha256 = digests.sha256;

    // First walk: the frames' stamps, times and key frames; the sound's rate.
    std::vector<FRAME_FACTS_ROW> frames;
    FRAME_HEADER firstHeader{};
    int width = 0, height = 0;
    int audioRate = 0;
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> setsAt;  // parameter sets by frame
    {
        CAudioDecodePath audio;
        std::vector<uint8_t> scratch;
        CClipWalker walker;
        const bool complete = walker.Run(
            o.clip,
            [&](const FRAME_RECORD& r) {
                // The first walk is the first tenth of the way, by the bytes read.
                const uint64_t size = walker.Reader().FileSize();
                if (o.progress && size > 0 && frames.size() % 16 == 0)
                    o.progress(kFirstWalkShare * double(std::min(walker.Reader().Position(), size)) / double(size));
                FRAME_FACTS_ROW row;
                row.codec = CFrameDecodeLoop::CodecOf(r);
                row.time = r.header.time;
                row.ms = StampMs(r.stamp, r.timeMode, walker.Reader().FrameInterval());
                const uint8_t* data;
                size_t length;
                const bool coded = IsH264(row.codec) && CodedPicture(r, row.codec, data, length);
                row.key = IsH264(row.codec) ? coded && HasIdr(data, length) : r.header.kind == FRAME_KEY;
                if (coded) {
                    std::vector<uint8_t> sets = ParameterSets(data, length);
                    if (!sets.empty() && (setsAt.empty() || setsAt.back().second != sets))
                        setsAt.emplace_back(int64_t(frames.size()), std::move(sets));
                }
                if (frames.empty()) {
                    firstHeader = r.header;
                    width = int(r.header.width);
                    height = int(r.header.height);
                }
                frames.push_back(row);
            },
            [&](const FRAME_RECORD& r) {
                AUDIO_PCM pcm{};
                if (audioRate == 0 && DecodeExportAudioBlock(audio, r, scratch, &pcm) &&
                    (pcm.bits == 8 || pcm.bits == 16))
                    audioRate = int(pcm.rate);
            });
        if (!complete) {
            res.error = walker.Opened() ? walker.Error() : "invalid clip: " + walker.Error();
            return false;
        }
    }
    if (frames.empty()) {
        res.error = "the clip holds no video frames";
        return false;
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
    int64_t start = first;  // where writing or decoding begins
    while (start > 0 && !frames[size_t(start)].key)
        --start;

    // How the pictures go: carried over when the player shows them as coded.
    const int codec = frames[size_t(first)].codec;
    const bool letterboxed = (ClassifyResolution(uint32_t(width), uint32_t(height)) & RESOLUTION_WIDE_MASK) != 0;
    EXPORT_STREAMS streams;
    streams.container = o.mkv ? ExportContainer::Mkv : ExportContainer::Mp4;
    streams.width = width;
    streams.height = height;
    streams.crf = o.crf;
    // Matroska has no edit list to hide the pictures before the range.
    const bool cutNeedsEditList = start < first && o.mkv;
    if (IsH264(codec) && !letterboxed && !o.burnIn && !cutNeedsEditList) {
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
    for (const auto& [at, sets] : setsAt) {
        if (at <= start)
            streams.parameterSets = sets;
    }
    streams.audioRate = audioRate;
    streams.pcmAudio = o.mkv;
    CClipInfoPanel panel;
    panel.SetClip(o.clip, 0);
    panel.FromFrameHeader(firstHeader);
    EXPORT_METADATA& md = streams.metadata;
    md.creationUtc = frames[size_t(first)].time;
    md.camera = "Camera " + Trim(panel.Texts().camera);
    md.sourceName = BaseName(o.clip);
    md.sourceSha256 = digests.sha256;
    md.title = md.sourceName + " " + Trim(panel.Texts().time);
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
    // The loop's picture, with the panel's time and camera texts when asked.
    auto WritePicture = [&](const FRAME_RECORD& r, int64_t pts, int64_t duration) {
        if (!o.burnIn)
            return muxer.WritePicture(loop.Picture(), pts, duration);
        captioned.assign(loop.Picture(), loop.Picture() + loop.PictureSize());
        FRAME_HEADER header = r.header;
        panel.FromFrameHeader(header);
        const PANEL_TEXTS texts = panel.Texts();
        BurnInText(captioned.data(), width, height, {Trim(texts.time), "CAMERA " + Trim(texts.camera)});
        return muxer.WritePicture(captioned.data(), pts, duration);
    };
    CAudioDecodePath audio;
    std::vector<uint8_t> scratch;
    std::vector<int16_t> samples;
    int64_t index = -1;
    bool failed = false;
    START_HEADERS startHeaders;
    CClipWalker walker;
    const bool complete = walker.Run(
        o.clip,
        [&](const FRAME_RECORD& r) {
            ++index;
            if (streams.video == ExportVideo::EncodeH264 && index <= start)
                startHeaders.See(r, index == start, loop);
            if (failed || index < start || index > last || cancelled())
                return;
            const FRAME_FACTS_ROW& row = frames[size_t(index)];
            const int64_t pts = row.ms - originMs;
            // Up to the next picture; the last one as long as the one before.
            const size_t i = size_t(index);
            const int64_t duration = i + 1 < frames.size() ? frames[i + 1].ms - row.ms
                                     : i > 0               ? row.ms - frames[i - 1].ms
                                                           : 40;            if (streams.video == ExportVideo::EncodeH264) {
                const FrameOutcome outcome = loop.DecodeRecord(r);
                if (index < first)
                    return;
                if (outcome != FrameOutcome::Decoded) {
                    ++res.undecodable;
                } else if (int(loop.Width()) != width || int(loop.Height()) != height) {
                    res.error = "the picture size changes within the range";
                    failed = true;
                } else if (!WritePicture(r, pts, duration)) {
                    failed = true;
                } else {
                    ++res.pictures;
                }
            } else {
                const uint8_t* data;
                size_t length;
                if (!CodedPicture(r, row.codec, data, length) || row.codec != codec) {
                    ++res.undecodable;
                    if (index == start) {
                        res.error = "the range's first key frame cannot be read";
                        failed = true;
                    }
                    return;
                }
                if (!muxer.WriteCoded(data, length, row.key, pts, duration))
                    failed = true;
                else if (index >= first)
                    ++res.pictures;
            }
            if (o.progress)
                o.progress(kFirstWalkShare + (1 - kFirstWalkShare) * double(index - start + 1) / double(total));
        },
        [&](const FRAME_RECORD& r) {
            if (failed || audioRate == 0 || cancelled())
                return;
            AUDIO_PCM pcm{};
            if (!DecodeExportAudioBlock(audio, r, scratch, &pcm) || int(pcm.rate) != audioRate)
                return;
            const int64_t ms = StampMs(r.stamp, r.timeMode, walker.Reader().FrameInterval());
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
        });
    if (cancelled()) {
        muxer.Abort();
        res.cancelled = true;
        res.error = "cancelled";
        return false;
    }
    if (!complete) {
        muxer.Abort();
        res.error = walker.Error();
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
    res.audioRate = audioRate;
    if (res.audioSamples > 0)
        res.audioOffsetMs = muxer.FirstAudioMs();
    return true;
}
