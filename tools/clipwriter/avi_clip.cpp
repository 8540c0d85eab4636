// AVI test clips: one chunk per frame, the audio of each frame interval
// written beside it. Audio: PCM (16-bit 8 kHz, 8-bit unsigned 16 kHz in
// variant 3), IMA 16-byte blocks in variant 2, G.726 bytes otherwise.
#include "tools/clipwriter/avi_clip.h"

#include <algorithm>
#include <cstdio>

#include "app/clipfiles/avi_reader.h"
#include "tools/clipwriter/audio_encoders.h"
#include "tools/clipwriter/clip_maker.h"
#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/mpeg4_clip.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

// The audio bytes of a whole clip of the given length.
std::vector<uint8_t> MakeAudio(const AVI_CLIP_OPTIONS& options, uint64_t bytes)
{
    std::vector<uint8_t> out;
    if (options.audio == AVI_AUDIO_PCM && options.variant == 3) {
        std::vector<int16_t> pcm(bytes);
        MakeTone(pcm.data(), int(pcm.size()), 0, 16000);
        for (int16_t s : pcm)
            out.push_back(uint8_t((s >> 8) + 128));
    } else if (options.audio == AVI_AUDIO_PCM) {
        std::vector<int16_t> pcm(bytes / 2);
        MakeTone(pcm.data(), int(pcm.size()), 0, 8000);
        for (int16_t s : pcm)
            out.push_back(uint8_t(s)), out.push_back(uint8_t(uint16_t(s) >> 8));
    } else if (options.variant == 2) {
        std::vector<int16_t> pcm((bytes / 16 + 1) * 25);
        MakeTone(pcm.data(), int(pcm.size()), 0, 8000);
        ImaEncoderState ima;
        EncodeImaBlocks(pcm.data(), int(pcm.size()), 16, ima, out);
    } else {
        std::vector<int16_t> pcm(bytes * 2 + 16);
        MakeTone(pcm.data(), int(pcm.size()), 0, 8000);
        EncodeG726(pcm.data(), int(pcm.size()), 32000, true, out);
    }
    out.resize(size_t(bytes), 0);
    return out;
}

}  // namespace

bool MakeAviClip(const std::string& path, const AVI_CLIP_OPTIONS& options, AVI_CLIP_RESULT* result)
{
    AVI_CLIP_RESULT local;
    AVI_CLIP_RESULT& res = result ? *result : local;
    res = AVI_CLIP_RESULT{};
    const AVI_VARIANT* variant = FindAviVariant(options.variant);
    if (!variant || options.fps <= 0) {
        res.error = "unknown AVI variant";
        return false;
    }
    // Variant-1 frames are family-2 multi-stream MPEG-4 where the size has a
    // layout; everything else is H.264.
    std::vector<EncodedFrame> frames;
    const int encode = FramesToEncode(options.frames, options.gop, options.leadDeltas);
    if (options.variant == 1 && IsFamily2PictureSize(options.width, options.height)) {
        if (options.headersOnce && options.leadDeltas > 0) {
            res.error = "--headers-once with --lead-deltas needs H.264 (the VOL would be cut away)";
            return false;
        }
        if (!EncodeFamily2Frames(options.width, options.height, encode, options.gop, options.fps, frames,
                                 &res.error, nullptr, options.headersOnce, options.source))
            return false;
    } else {
        H264Encoder encoder;
        if (!encoder.Open(options.width, options.height, options.fps, options.gop)) {
            res.error = "libx264 encoder unavailable";
            return false;
        }
        PlanarPicture pic;
        for (int i = 0; i < encode; ++i) {
            DrawSourcePicture(options.source, pic, options.width, options.height, i, options.fps);
            if (!encoder.Encode(pic, frames)) {
                res.error = "encoding failed";
                return false;
            }
        }
        encoder.Flush(frames);
    }
    if (!CutLeadingGroup(frames, options.gop, options.leadDeltas, &res.error))
        return false;
    // After the cut: the headers go with the clip's first key frame.
    if (options.headersOnce && !(options.variant == 1 && IsFamily2PictureSize(options.width, options.height)))
        KeepParameterSetsInFirstFrameOnly(frames);
    // Variants 2 and 3 carry H.264 with the length header and stray bytes.
    const bool stray = options.strayBytes && options.variant != 1;

    AVI_WRITER_OPTIONS opt;
    opt.variant = options.variant;
    opt.rate = uint32_t(options.fps);
    opt.width = options.width, opt.height = options.height;
    opt.audioHandler = options.audio;
    opt.audioSampleSize = options.audio == AVI_AUDIO_PCM && options.variant != 3 ? 2 : 1;
    opt.ext1 = options.ext1;
    opt.checkBlockSize = options.checkBlockSize;
    opt.ipch = options.ipCamera >= 0;
    opt.ipCamera = uint32_t(std::max(options.ipCamera, 0));
    CAviWriter writer;
    if (!writer.Create(path, opt)) {
        res.error = writer.Error();
        return false;
    }
    const bool pal = options.height == 288 || options.height == 576;
    const uint32_t bps = options.audio == AVI_AUDIO_PCM ? 16000 : variant->bytesPerSecond;
    const uint64_t audioTotal = uint64_t(frames.size()) * bps / uint64_t(options.fps);
    const std::vector<uint8_t> audio = options.audio ? MakeAudio(options, audioTotal) : std::vector<uint8_t>();
    const uint32_t checkBlock = options.ext1 ? options.checkBlockSize : 16;
    uint64_t audioDone = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool empty = options.emptyEvery > 0 && int(i) % options.emptyEvery == options.emptyEvery - 1 &&
                           !frames[i].key;
        if (empty) {
            writer.AddVideo({});
            ++res.emptyFrames;
            res.videoSizes.push_back(0);
            res.pictures.emplace_back();
        } else {
            AVI_FRAME_FIELDS f;
            f.kind = options.kind;
            f.codec = options.variant == 3 ? 6 : 0;  // "H264"
            if (stray && options.variant == 3) {
                f.kind = std::max<uint32_t>(options.kind, 3);
                f.codec = 4;  // the length header's framing
            }
            f.info.time = options.startTime + uint32_t(i / size_t(options.fps));
            f.info.camera = options.camera;
            f.info.mode = options.mode;
            f.info.flags = pal ? AVI_INFO_PAL : 0;
            if (options.check && frames[i].key)
                f.info.flags |= AVI_INFO_DIGEST;
            else if (options.check && options.variant == 3)
                f.info.flags |= AVI_INFO_CRC;
            if (options.kind == 4)
                f.trailing = 8;  // cut off again by the length word
            std::vector<uint8_t> picture =
                options.variant == 2 || stray ? AddLengthHeader(frames[i].data) : frames[i].data;
            if (stray) {
                const std::vector<uint8_t> bytes = StrayIdrLikeBytes();
                picture.insert(picture.end(), bytes.begin(), bytes.end());
            }
            const std::vector<uint8_t> chunk = BuildAviFrameChunk(f, options.variant, checkBlock, picture);
            writer.AddVideo(chunk);
            res.videoSizes.push_back(uint32_t(chunk.size()));
            res.pictures.push_back(frames[i].data);
            res.keyFrames += frames[i].key ? 1 : 0;
        }
        ++res.videoFrames;
        const uint64_t upTo = uint64_t(i + 1) * bps / uint64_t(options.fps);
        if (options.audio && upTo > audioDone) {
            writer.AddAudio(audio.data() + audioDone, size_t(std::min<uint64_t>(upTo, audio.size()) - audioDone));
            audioDone = upTo;
        }
    }
    if (!writer.Finish()) {
        res.error = writer.Error();
        return false;
    }
    res.audioBytes = audioDone;
    res.videoOffsets = writer.VideoOffsets();
    return true;
}

bool FlipAviFrameByte(const std::string& path, const AVI_CLIP_RESULT& clip, size_t frame, uint32_t offset)
{
    if (frame >= clip.videoOffsets.size() || frame >= clip.videoSizes.size() || offset >= clip.videoSizes[frame])
        return false;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    const long pos = long(clip.videoOffsets[frame] + offset);
    int c = EOF;
    bool ok = std::fseek(f, pos, SEEK_SET) == 0 && (c = std::fgetc(f)) != EOF &&
              std::fseek(f, pos, SEEK_SET) == 0 && std::fputc(c ^ 0xFF, f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
