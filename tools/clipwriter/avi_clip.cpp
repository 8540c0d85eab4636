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
std::vector<uint8_t> MakeAudio(const AVI_CLIP_SPEC& spec, uint64_t bytes)
{
    std::vector<uint8_t> out;
    if (spec.audio == AVI_AUDIO_PCM && spec.variant == 3) {
        std::vector<int16_t> pcm(bytes);
        MakeTone(pcm.data(), int(pcm.size()), 0, 16000);
        for (int16_t s : pcm)
            out.push_back(uint8_t((s >> 8) + 128));
    } else if (spec.audio == AVI_AUDIO_PCM) {
        std::vector<int16_t> pcm(bytes / 2);
        MakeTone(pcm.data(), int(pcm.size()), 0, 8000);
        for (int16_t s : pcm)
            out.push_back(uint8_t(s)), out.push_back(uint8_t(uint16_t(s) >> 8));
    } else if (spec.variant == 2) {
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

bool MakeAviClip(const std::string& path, const AVI_CLIP_SPEC& spec, AVI_CLIP_RESULT* result)
{
    AVI_CLIP_RESULT local;
    AVI_CLIP_RESULT& res = result ? *result : local;
    res = AVI_CLIP_RESULT{};
    const AVI_VARIANT* variant = FindAviVariant(spec.variant);
    if (!variant || spec.fps <= 0) {
        res.error = "unknown AVI variant";
        return false;
    }
    // Variant-1 frames are family-2 multi-stream MPEG-4 where the size has a
    // layout; everything else is H.264.
    std::vector<EncodedFrame> frames;
    if (spec.variant == 1 && IsFamily2PictureSize(spec.width, spec.height)) {
        if (!EncodeFamily2Frames(spec.width, spec.height, spec.frames, spec.gop, spec.fps, frames, &res.error))
            return false;
    } else {
        H264Encoder encoder;
        if (!encoder.Open(spec.width, spec.height, spec.fps, spec.gop)) {
            res.error = "libx264 encoder unavailable";
            return false;
        }
        PlanarPicture pic;
        for (int i = 0; i < spec.frames; ++i) {
            DrawTestPicture(pic, spec.width, spec.height, i, spec.fps);
            if (!encoder.Encode(pic, frames)) {
                res.error = "encoding failed";
                return false;
            }
        }
        encoder.Flush(frames);
    }

    AVI_WRITER_OPTIONS opt;
    opt.variant = spec.variant;
    opt.rate = uint32_t(spec.fps);
    opt.width = spec.width, opt.height = spec.height;
    opt.audioHandler = spec.audio;
    opt.audioSampleSize = spec.audio == AVI_AUDIO_PCM && spec.variant != 3 ? 2 : 1;
    opt.ext1 = spec.ext1;
    opt.checkBlockSize = spec.checkBlockSize;
    opt.ipch = spec.ipCamera >= 0;
    opt.ipCamera = uint32_t(std::max(spec.ipCamera, 0));
    CAviWriter writer;
    if (!writer.Create(path, opt)) {
        res.error = writer.Error();
        return false;
    }
    const bool pal = spec.height == 288 || spec.height == 576;
    const uint32_t bps = spec.audio == AVI_AUDIO_PCM ? 16000 : variant->bytesPerSecond;
    const uint64_t audioTotal = uint64_t(frames.size()) * bps / uint64_t(spec.fps);
    const std::vector<uint8_t> audio = spec.audio ? MakeAudio(spec, audioTotal) : std::vector<uint8_t>();
    const uint32_t checkBlock = spec.ext1 ? spec.checkBlockSize : 16;
    uint64_t audioDone = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool empty = spec.emptyEvery > 0 && int(i) % spec.emptyEvery == spec.emptyEvery - 1 &&
                           !frames[i].key;
        if (empty) {
            writer.AddVideo({});
            ++res.emptyFrames;
            res.videoSizes.push_back(0);
            res.pictures.emplace_back();
        } else {
            AVI_FRAME_SPEC f;
            f.kind = spec.kind;
            f.codec = spec.variant == 3 ? 6 : 0;  // "H264"
            f.info.time = spec.startTime + uint32_t(i / size_t(spec.fps));
            f.info.camera = spec.camera;
            f.info.mode = spec.mode;
            f.info.flags = pal ? AVI_INFO_PAL : 0;
            if (spec.check && frames[i].key)
                f.info.flags |= AVI_INFO_DIGEST;
            else if (spec.check && spec.variant == 3)
                f.info.flags |= AVI_INFO_CRC;
            if (spec.kind == 4)
                f.trailing = 8;  // cut off again by the length word
            const std::vector<uint8_t> picture =
                spec.variant == 2 ? AddLengthHeader(frames[i].data) : frames[i].data;
            const std::vector<uint8_t> chunk = BuildAviFrameChunk(f, spec.variant, checkBlock, picture);
            writer.AddVideo(chunk);
            res.videoSizes.push_back(uint32_t(chunk.size()));
            res.pictures.push_back(frames[i].data);
            res.keyFrames += frames[i].key ? 1 : 0;
        }
        ++res.videoFrames;
        const uint64_t upTo = uint64_t(i + 1) * bps / uint64_t(spec.fps);
        if (spec.audio && upTo > audioDone) {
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
