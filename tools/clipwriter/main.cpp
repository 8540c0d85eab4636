// qv-clipwriter: writes an export or AVI test clip, optionally damaged.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/clipfiles/avi_reader.h"
#include "tools/clipwriter/activity_scene.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: qv-clipwriter OUT.exp [--model KVRT900|VM3300|VM3308R|QM2070|QM2080|QM2010]\n"
                 "         [--size WxH] [--frames N | --seconds S] [--fps N] [--gop N]\n"
                 "         [--no-audio] [--named] [--mpeg4] [--mjpeg 420|422] [--version V] [--check-block N]\n"
                 "         [--ipch N | --bank NAME] [--total N] [--camera N] [--mode N]\n"
                 "         [--flip-record N [--flip-offset K]] [--truncate BYTES] [--stamp-jump N:VALUE]\n"
                 "         [--headers-once] [--lead-deltas N] [--start SECONDS]\n"
                 "       qv-clipwriter OUT.avi --avi 1|2|3 [--ext1] [--ipch N] [--check-block N]\n"
                 "         [--size WxH] [--frames N | --seconds S] [--fps N] [--gop N]\n"
                 "         [--no-audio | --audio qa|qb|pcm] [--kind 0-4] [--no-check] [--empty-every N]\n"
                 "         [--camera N] [--mode N] [--flip-frame N [--flip-offset K]] [--truncate BYTES]\n"
                 "         [--headers-once] [--stray-bytes] [--lead-deltas N] [--start SECONDS]\n"
                 "       --start: recording time of the first frame, seconds since 1970 UTC\n"
                 "       --headers-once: stream headers only in the clip's first key frame\n"
                 "       --stray-bytes: AVI H.264 records carry bytes like an IDR slice after the access unit\n"
                 "       --lead-deltas N: the clip begins with N delta frames of a group whose key frame\n"
                 "         is not in the clip (1 <= N < gop)\n"
                 "       either form: [--scene] [--scene-object FIRST-LAST@X,Y,WxH[:DX,DY]]... [--scene-noise N]\n"
                 "         [--scene-light N] [--scene-interlaced]\n"
                 "       --scene: a still background with pixel noise (up to N levels) and a slow lighting\n"
                 "         swing (up to N levels) in place of the test pattern; each --scene-object is a box\n"
                 "         on view from frame FIRST to LAST at X,Y (moving DX,DY a frame); with\n"
                 "         --scene-interlaced the bottom field shows the objects half a frame later\n");
    return 2;
}

bool ParseInt(const char* s, long long* v)
{
    char* end = nullptr;
    *v = std::strtoll(s, &end, 10);
    return end && *end == 0 && end != s;
}

// The AVI clip: picture settings from the shared options.
int WriteAvi(const std::string& out, AVI_CLIP_OPTIONS avi, const CLIP_OPTIONS& options, long long flipFrame,
             long long flipOffset, long long truncateAt)
{
    avi.width = options.width, avi.height = options.height;
    avi.frames = options.frames;
    avi.gop = options.gop;
    avi.leadDeltas = options.leadDeltas;
    avi.camera = uint8_t(options.camera), avi.mode = uint8_t(options.mode);
    avi.startTime = options.startTime;
    if (options.fps > 0)
        avi.fps = options.fps;
    else
        avi.fps = options.height == 288 || options.height == 576 ? 25 : 30;
    AVI_CLIP_RESULT res;
    if (!MakeAviClip(out, avi, &res)) {
        std::fprintf(stderr, "qv-clipwriter: %s\n", res.error.c_str());
        return 1;
    }
    if (flipFrame >= 0) {
        const size_t n = size_t(flipFrame);
        const uint32_t size = n < res.videoSizes.size() ? res.videoSizes[n] : 0;
        const uint32_t offset = flipOffset >= 0 ? uint32_t(flipOffset) : size ? size - 1 : 0;
        if (!FlipAviFrameByte(out, res, n, offset)) {
            std::fprintf(stderr, "qv-clipwriter: cannot damage video frame %lld\n", flipFrame);
            return 1;
        }
    }
    if (truncateAt >= 0 && !TruncateFile(out, uint64_t(truncateAt))) {
        std::fprintf(stderr, "qv-clipwriter: cannot truncate\n");
        return 1;
    }
    std::fprintf(stderr, "qv-clipwriter: %s: %d video frames (%d key, %d empty), %llu audio bytes\n",
                 out.c_str(), res.videoFrames, res.keyFrames, res.emptyFrames,
                 (unsigned long long)res.audioBytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    CLIP_OPTIONS options;
    std::string out;
    int seconds = -1;
    long long flipRecord = 0, flipOffset = -1, truncateAt = -1, flipFrame = -1;
    AVI_CLIP_OPTIONS avi;
    avi.ext1 = false;
    avi.audio = AVI_AUDIO_QA;
    bool aviMode = false, exportOnly = false;
    long long stampRecord = 0, stampValue = 0;
    bool scene = false;
    ACTIVITY_SCENE activity;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long long v = 0;
        auto intArg = [&](long long* dst) {
            if (!hasValue || !ParseInt(argv[++i], dst)) {
                std::fprintf(stderr, "qv-clipwriter: %s needs a number\n", a.c_str());
                std::exit(2);
            }
        };
        if (a == "--scene") {
            scene = true;
        } else if (a == "--scene-object" && hasValue) {
            SCENE_OBJECT o;
            if (!ParseSceneObject(argv[++i], &o)) {
                std::fprintf(stderr, "qv-clipwriter: --scene-object needs FIRST-LAST@X,Y,WxH[:DX,DY]\n");
                return 2;
            }
            activity.objects.push_back(o), scene = true;
        } else if (a == "--scene-noise") {
            intArg(&v), activity.noise = int(v), scene = true;
        } else if (a == "--scene-light") {
            intArg(&v), activity.light = int(v), scene = true;
        } else if (a == "--scene-interlaced") {
            activity.interlaced = true, scene = true;
        } else if (a == "--avi") {
            intArg(&v), aviMode = true, avi.variant = int(v);
        } else if (a == "--ext1") {
            avi.ext1 = true;
        } else if (a == "--audio" && hasValue) {
            const std::string h = argv[++i];
            if (h == "qa")
                avi.audio = AVI_AUDIO_QA;
            else if (h == "qb")
                avi.audio = AVI_AUDIO_QB;
            else if (h == "pcm")
                avi.audio = AVI_AUDIO_PCM;
            else
                return Usage();
        } else if (a == "--kind") {
            intArg(&v), avi.kind = uint32_t(v);
            if (v < 0 || v > 4)
                return Usage();
        } else if (a == "--no-check") {
            avi.check = false;
        } else if (a == "--empty-every") {
            intArg(&v), avi.emptyEvery = int(v);
        } else if (a == "--headers-once") {
            options.headersOnce = avi.headersOnce = true;
        } else if (a == "--stray-bytes") {
            avi.strayBytes = true;
        } else if (a == "--lead-deltas") {
            intArg(&v), options.leadDeltas = int(v);
        } else if (a == "--flip-frame") {
            intArg(&flipFrame);
        } else if (a == "--model" && hasValue) {
            options.file.model = argv[++i], exportOnly = true;
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
                options.width < 16 || options.height < 16 || options.width % 2 || options.height % 2)
                return Usage();
        } else if (a == "--frames") {
            intArg(&v), options.frames = int(v);
        } else if (a == "--seconds") {
            intArg(&v), seconds = int(v);
        } else if (a == "--fps") {
            intArg(&v), options.fps = int(v);
        } else if (a == "--gop") {
            intArg(&v), options.gop = int(v);
        } else if (a == "--no-audio") {
            options.audio = false, avi.audio = 0;
        } else if (a == "--named") {
            options.named = true, exportOnly = true;
        } else if (a == "--mpeg4") {
            options.named = options.mpeg4 = true, exportOnly = true;
        } else if (a == "--mjpeg") {
            intArg(&v), options.mjpeg = int(v), exportOnly = true;
        } else if (a == "--version") {
            intArg(&v), options.file.formatVersion = uint32_t(v), exportOnly = true;
        } else if (a == "--check-block") {
            intArg(&v), options.file.keyCheckBlockSize = uint32_t(v);
            avi.checkBlockSize = uint32_t(v), avi.ext1 = true;
        } else if (a == "--ipch") {
            intArg(&v), options.file.infoTag = "IPCH", options.file.ipCamera = uint32_t(v);
            avi.ipCamera = int(v), avi.ext1 = true;
        } else if (a == "--bank" && hasValue) {
            options.file.infoTag = "BANK", options.file.bank = argv[++i], exportOnly = true;
        } else if (a == "--total") {
            intArg(&v), options.file.totalRecords = v, exportOnly = true;
        } else if (a == "--camera") {
            intArg(&v), options.camera = uint32_t(v);
        } else if (a == "--mode") {
            intArg(&v), options.mode = uint32_t(v);
        } else if (a == "--start") {
            intArg(&v), options.startTime = uint32_t(v);
        } else if (a == "--flip-record") {
            intArg(&flipRecord), exportOnly = true;
        } else if (a == "--flip-offset") {
            intArg(&flipOffset);
        } else if (a == "--truncate") {
            intArg(&truncateAt);
        } else if (a == "--stamp-jump" && hasValue) {
            // Record N (counted from 1) gets time stamp VALUE (decimal or 0x hex).
            const std::string arg = argv[++i];
            const size_t colon = arg.find(':');
            char* end = nullptr;
            stampValue = colon == std::string::npos ? -1 : std::strtoll(arg.c_str() + colon + 1, &end, 0);
            if (colon == std::string::npos || !ParseInt(arg.substr(0, colon).c_str(), &stampRecord) || !end ||
                *end != 0 || stampValue < 0 || stampValue > 0xFFFFFFFFll || stampRecord < 1) {
                std::fprintf(stderr, "qv-clipwriter: --stamp-jump needs RECORD:VALUE\n");
                return 2;
            }
            exportOnly = true;
        } else if (a.rfind("--", 0) != 0 && out.empty()) {
            out = a;
        } else {
            return Usage();
        }
    }
    if (out.empty())
        return Usage();
    if (seconds >= 0) {
        const bool pal = options.height == 288 || options.height == 576;
        options.frames = seconds * (options.fps > 0 ? options.fps : pal ? 25 : 30);
    }
    if (scene)
        options.source = avi.source = ScenePictureSource(activity);
    if (aviMode) {
        if (exportOnly)
            return Usage();
        return WriteAvi(out, avi, options, flipFrame, flipOffset, truncateAt);
    }
    if (flipFrame >= 0)
        return Usage();

    CLIP_RESULT res;
    if (!MakeExportClip(out, options, &res)) {
        std::fprintf(stderr, "qv-clipwriter: %s\n", res.error.c_str());
        return 1;
    }
    if (flipRecord > 0) {
        if (size_t(flipRecord) > res.records.size()) {
            std::fprintf(stderr, "qv-clipwriter: no record %lld\n", flipRecord);
            return 1;
        }
        const WRITTEN_RECORD& r = res.records[size_t(flipRecord - 1)];
        const uint32_t offset = flipOffset >= 0 ? uint32_t(flipOffset) : r.payloadLength / 2;
        if (!FlipPayloadByte(out, r, offset)) {
            std::fprintf(stderr, "qv-clipwriter: cannot damage record %lld\n", flipRecord);
            return 1;
        }
    }
    if (stampRecord > 0 && (size_t(stampRecord) > res.records.size() ||
                            !SetRecordStamp(out, options.file.model, res.records[size_t(stampRecord - 1)],
                                            uint32_t(stampValue)))) {
        std::fprintf(stderr, "qv-clipwriter: cannot set the stamp of record %lld\n", stampRecord);
        return 1;
    }
    if (truncateAt >= 0 && !TruncateFile(out, uint64_t(truncateAt))) {
        std::fprintf(stderr, "qv-clipwriter: cannot truncate\n");
        return 1;
    }
    std::fprintf(stderr, "qv-clipwriter: %s: %d video frames (%d key), %d audio records\n",
                 out.c_str(), res.videoFrames, res.keyFrames, res.audioRecords);
    return 0;
}
