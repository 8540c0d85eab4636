// quorvex-cli framemd5: decodes every video frame of a clip as playback
// does and prints one MD5 per picture, the check of the decoder glue. AVI
// clips are decoded as the AVI step takes their chunks.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/cli/frame_decode_loop.h"
#include "app/clipfiles/md5.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

bool ParseFormat(const char* name, PictureFormat& format)
{
    if (std::strcmp(name, "planar") == 0)
        format = PictureFormat::Planar420;
    else if (std::strcmp(name, "yuy2") == 0)
        format = PictureFormat::Yuy2;
    else if (std::strcmp(name, "bgr24") == 0)
        format = PictureFormat::Bgr24;
    else
        return false;
    return true;
}

// "<n> <index> <w>x<h> <md5>" for the loop's last picture.
void PrintPicture(long long n, uint32_t index, const CFrameDecodeLoop& loop)
{
    uint8_t digest[16];
    ComputeMd5(loop.Picture(), loop.PictureSize(), digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    std::printf("%lld %u %ux%u %s\n", n, index, loop.Width(), loop.Height(), hex);
}

}  // namespace

int RunFramemd5(int argc, char** argv)
{
    std::string path;
    PictureFormat format = PictureFormat::Planar420;
    bool bad = false;
    long long from = 0, to = LLONG_MAX;
    auto number = [&](const char* text, long long& value) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(text, &end, 10);
        bad |= errno != 0 || end == text || *end != 0 || v < 0;
        value = v;
    };
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
            number(argv[++i], from);
        } else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) {
            number(argv[++i], to);
        } else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            bad |= !ParseFormat(argv[++i], format);
        } else if (std::strncmp(argv[i], "--format=", 9) == 0) {
            bad |= !ParseFormat(argv[i] + 9, format);
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            bad = true;
        }
    }
    if (path.empty() || bad) {
        std::fprintf(stderr, "usage: quorvex-cli framemd5 CLIP [--format planar|yuy2|bgr24] [--from I] [--to J]\n");
        return 2;
    }
    av_log_set_level(AV_LOG_FATAL);  // damaged frames are counted, not logged
    if (IsAviClip(path))
        return RunAviFramemd5(path, format, from, to);

    CFrameDecodeLoop loop(format);
    long long pictures = 0, waiting = 0, failed = 0, video = 0;
    CClipWalker walker;
    // numbered: the picture number of the range walk, -1 in a full walk.
    auto onVideo = [&](const FRAME_RECORD& r, long long numbered) {
            ++video;
            switch (loop.DecodeRecord(r)) {
            case FrameOutcome::Waiting:
                ++waiting;
                return;
            case FrameOutcome::Failed:
            case FrameOutcome::NoPicture:
                ++failed;
                return;
            case FrameOutcome::Decoded:
                break;
            }
            const long long n = numbered >= 0 ? numbered : pictures;
            ++pictures;
            if (n >= from && n <= to)
                PrintPicture(n, r.recordIndex, loop);
        };
    // A range decodes from the key frame before its first picture only.
    const bool complete =
        from > 0 || to != LLONG_MAX
            ? walker.RunPictures(path, from, to, onVideo)
            : walker.Run(path, [&](const FRAME_RECORD& r) { onVideo(r, -1); }, {});

    std::fprintf(stderr, "framemd5: %lld pictures from %lld video frames (%lld before a key frame, %lld failed)\n",
                 pictures, video, waiting, failed);
    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(),
                     walker.Opened() ? walker.Error().c_str()
                                     : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    return 0;
}

int RunAviFramemd5(const std::string& path, PictureFormat format, long long from, long long to)
{
    CFrameDecodeLoop loop(format);
    long long pictures = 0, empty = 0, failed = 0, video = 0;
    CAviClipWalker walker;
    const bool complete = walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        ++video;
        switch (loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize())) {
        case FrameOutcome::NoPicture:
            ++empty;
            return;
        case FrameOutcome::Failed:
        case FrameOutcome::Waiting:
            ++failed;
            return;
        case FrameOutcome::Decoded:
            break;
        }
        const long long n = pictures++;
        if (n >= from && n <= to)
            PrintPicture(n, f.index, loop);
    });
    std::fprintf(stderr, "framemd5: %lld pictures from %lld frame chunks (%lld without a picture, %lld failed)\n",
                 pictures, video, empty, failed);
    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(),
                     walker.Opened() ? walker.Error().c_str() : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    return 0;
}
