// Test-clip assembly: interleaves 200 ms audio records with the video frames
// in time order, with each family's stamp form.
#include "tools/clipwriter/clip_maker.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/clipfiles/model_codes.h"
#include "tools/clipwriter/audio_encoders.h"
#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/mpeg4_clip.h"
#include "tools/clipwriter/mpeg4_family2_audio.h"
#include "tools/clipwriter/mjpeg_encoder.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

constexpr int kAudioRate = 8000;
constexpr int kAudioRecordMs = 200;

}  // namespace

std::vector<uint8_t> AddLengthHeader(const std::vector<uint8_t>& annexB)
{
    const size_t length = (8 + annexB.size() + 3) & ~size_t(3);
    std::vector<uint8_t> out(length, 0);
    if (!annexB.empty())
        std::memcpy(out.data() + 8, annexB.data(), annexB.size());
    const uint32_t word = uint32_t(out.size()) << 2;
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = uint8_t(word >> (8 * i));
    return out;
}

int FramesToEncode(int frames, int gop, int leadDeltas)
{
    return leadDeltas > 0 ? frames + gop - leadDeltas : frames;
}

bool CutLeadingGroup(std::vector<EncodedFrame>& frames, int gop, int leadDeltas, std::string* error)
{
    if (leadDeltas == 0)
        return true;
    const size_t cut = size_t(gop - leadDeltas);
    if (leadDeltas < 0 || leadDeltas >= gop || frames.size() <= cut) {
        *error = "--lead-deltas needs 1 to gop - 1 delta frames and a longer clip";
        return false;
    }
    for (size_t i = cut; i < size_t(gop) && i < frames.size(); ++i) {
        if (frames[i].key) {
            *error = "--lead-deltas: the coding has no delta frames there";
            return false;
        }
    }
    frames.erase(frames.begin(), frames.begin() + std::ptrdiff_t(cut));
    return true;
}

bool MakeExportClip(const std::string& path, const CLIP_OPTIONS& options, CLIP_RESULT* result)
{
    CLIP_RESULT local;
    CLIP_RESULT& res = result ? *result : local;
    res = CLIP_RESULT{};

    const EXPORT_MODEL* model = FindExportModelByName(options.file.model.c_str());
    if (!model) {
        res.error = "unknown model " + options.file.model;
        return false;
    }
    const bool pal = options.height == 288 || options.height == 576;
    const int fps = options.fps > 0 ? options.fps : pal ? 25 : 30;
    if (options.mjpeg && model->headerSize != 64) {
        res.error = "Motion JPEG needs a model with 64-byte headers";
        return false;
    }
    const bool named = (options.named || options.mjpeg) && model->headerSize == 64;
    const int family = model->family;

    // Family 2 sizes without a multi-stream layout keep H.264 stand-ins.
    const bool mpeg4 = !options.mjpeg && ((family == 2 && IsFamily2PictureSize(options.width, options.height)) ||
                                       (named && options.mpeg4));
    if (mpeg4 && options.headersOnce && options.leadDeltas > 0) {
        res.error = "--headers-once with --lead-deltas needs H.264 (the VOL would be cut away)";
        return false;
    }
    std::vector<EncodedFrame> frames;
    const int encode = FramesToEncode(options.frames, options.gop, options.leadDeltas);
    if (options.mjpeg) {
        if (!EncodeMjpegFrames(options.width, options.height, fps, encode, options.mjpeg, frames, &res.error,
                               options.source))
            return false;
    } else if (mpeg4) {
        if (!EncodeMpeg4ClipFrames(family == 2, options.width, options.height, encode, options.gop, fps, frames,
                                   &res.error, options.headersOnce, options.source))
            return false;
    } else {
        H264Encoder encoder;
        if (!encoder.Open(options.width, options.height, fps, options.gop)) {
            res.error = "libx264 encoder unavailable";
            return false;
        }
        PlanarPicture pic;
        for (int i = 0; i < encode; ++i) {
            DrawSourcePicture(options.source, pic, options.width, options.height, i, fps);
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
    if (options.headersOnce && !mpeg4 && !options.mjpeg)
        KeepParameterSetsInFirstFrameOnly(frames);

    CExportWriter writer;
    if (!writer.Create(path, options.file)) {
        res.error = writer.Error();
        return false;
    }

    const bool withAudio = options.audio && (family != 2 || mpeg4);
    ImaEncoderState ima;
    ADPCM8_ENCODER_STATE adpcm8;
    int audioNext = 0;
    std::vector<int16_t> pcm(kAudioRate * kAudioRecordMs / 1000);
    const int64_t frameUs = 1000000 / fps;

    auto stampFields = [&](EXPORT_RECORD& r, int64_t us) {
        r.time = options.startTime + uint32_t(us / 1000000);
        r.micros = uint32_t(us % 1000000);
        if (family != 5)
            r.tickLow = uint32_t(us / frameUs) + 1;  // ticks count from 1
    };

    for (size_t i = 0; i < frames.size(); ++i) {
        const int64_t frameTimeUs = int64_t(i) * frameUs;
        while (withAudio && int64_t(audioNext) * kAudioRecordMs * 1000 <= frameTimeUs) {
            const int64_t us = int64_t(audioNext) * kAudioRecordMs * 1000;
            MakeTone(pcm.data(), int(pcm.size()), int64_t(audioNext) * int64_t(pcm.size()),
                     kAudioRate);
            std::vector<uint8_t> payload;
            EXPORT_RECORD r;
            r.type = 2;
            r.standard = pal ? 1 : 0;
            r.camera = options.camera;
            r.mode = options.mode;
            stampFields(r, us);
            if (named) {
                r.codecName = "G726";
                r.audioRate = kAudioRate;
                r.audioBits = 4;
                EncodeG726(pcm.data(), int(pcm.size()), 32000, false, payload);
            } else if (family == 2) {
                payload = MakeFamily2AudioPayload(pcm.data(), int(pcm.size()), adpcm8);
            } else if (family == 4) {
                EncodeImaBlocks(pcm.data(), int(pcm.size()), 16, ima, payload);
            } else {
                EncodeG726(pcm.data(), int(pcm.size()), 32000, true, payload);
            }
            if (!writer.Write(r, payload.data(), payload.size())) {
                res.error = writer.Error();
                return false;
            }
            ++audioNext;
            ++res.audioRecords;
        }

        EXPORT_RECORD r;
        r.type = 1;
        r.standard = pal ? 1 : 0;
        r.kind = frames[i].key ? 0 : 1;
        r.camera = options.camera;
        r.mode = options.mode;
        r.width = uint32_t(options.width);
        r.height = uint32_t(options.height);
        stampFields(r, frameTimeUs);
        std::vector<uint8_t> payload;
        if (named) {
            r.codecName = options.mjpeg ? "MJPEG" : mpeg4 ? "MPEG4" : "H264";
            payload = frames[i].data;
        } else if (family == 2 && mpeg4) {
            payload = frames[i].data;
            r.codedLength = int64_t(Family2CodedLength(payload.size(), r.standard));
        } else if (family == 4) {
            payload = AddLengthHeader(frames[i].data);
        } else {
            payload = frames[i].data;
        }
        if (!writer.Write(r, payload.data(), payload.size())) {
            res.error = writer.Error();
            return false;
        }
        ++res.videoFrames;
        res.keyFrames += frames[i].key ? 1 : 0;
    }
    if (!writer.Finish()) {
        res.error = writer.Error();
        return false;
    }
    res.records = writer.Records();
    return true;
}

bool FlipPayloadByte(const std::string& path, const WRITTEN_RECORD& record, uint32_t offset)
{
    if (offset >= record.payloadLength)
        return false;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    const long pos = long(record.payloadOffset + offset);
    int c = EOF;
    bool ok = std::fseek(f, pos, SEEK_SET) == 0 && (c = std::fgetc(f)) != EOF &&
              std::fseek(f, pos, SEEK_SET) == 0 && std::fputc(c ^ 0xFF, f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool SetRecordStamp(const std::string& path, const std::string& model, const WRITTEN_RECORD& record, uint32_t value)
{
    const EXPORT_MODEL* m = FindExportModelByName(model.c_str());
    if (!m)
        return false;
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(value >> (ExportFamilyIsBigEndian(m->family) ? 24 - 8 * i : 8 * i));
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    const long pos = long(record.headerOffset + (m->family == 5 ? 4 : 20));
    bool ok = std::fseek(f, pos, SEEK_SET) == 0 && std::fwrite(b, 1, 4, f) == 4;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool TruncateFile(const std::string& path, uint64_t size)
{
    return truncate(path.c_str(), off_t(size)) == 0;
}
