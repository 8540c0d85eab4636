// quorvex-cli frames: decodes a clip's video as playback does and writes the
// chosen pictures into a folder: JPEG through the snapshot path, raw planar
// 4:2:0, or 24-bit BMP. Names come from the camera, the recording time and
// the picture's index only.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/cli/bmp_writer.h"
#include "app/cli/cli_options.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/cli/frame_decode_loop.h"
#include "app/info/clip_info_panel.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

enum class OutFormat { Jpg, Yuv, Bmp };

struct FRAMES_OPTIONS {
    std::string clip;
    std::string dir;
    OutFormat format = OutFormat::Jpg;
    long long every = 1;
    long long from = 0;
    long long to = LLONG_MAX;  // inclusive
};

const char kUsage[] =
    "usage: quorvex-cli frames CLIP --out DIR [--format jpg|yuv|bmp] [--every N] [--from I] [--to J]\n";

bool ParseOutFormat(const char* name, OutFormat& format)
{
    if (std::strcmp(name, "jpg") == 0)
        format = OutFormat::Jpg;
    else if (std::strcmp(name, "yuv") == 0)
        format = OutFormat::Yuv;
    else if (std::strcmp(name, "bmp") == 0)
        format = OutFormat::Bmp;
    else
        return false;
    return true;
}

bool ParseOptions(int argc, char** argv, FRAMES_OPTIONS& o)
{
    bool haveOut = false;
    for (int i = 0; i < argc; ++i) {
        const char* v = nullptr;
        bool ok = true;
        if (OptionValue(argc, argv, i, "--out", v)) {
            ok = v && *v;
            if (ok)
                o.dir = v, haveOut = true;
        } else if (OptionValue(argc, argv, i, "--format", v)) {
            ok = v && ParseOutFormat(v, o.format);
        } else if (OptionValue(argc, argv, i, "--every", v)) {
            ok = ParseCount(v, 1, o.every);
        } else if (OptionValue(argc, argv, i, "--from", v)) {
            ok = ParseCount(v, 0, o.from);
        } else if (OptionValue(argc, argv, i, "--to", v)) {
            ok = ParseCount(v, 0, o.to);
        } else if (o.clip.empty() && argv[i][0] != '-') {
            o.clip = argv[i];
        } else {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return !o.clip.empty() && haveOut;
}

// "[CHnn]yymmdd_hhmmss_iiiiii" from the snapshot dialog's proposal for the
// panel's texts and the picture's index. Only brackets, letters, digits, '-'
// and '_' can appear.
std::string BaseName(int ipCamera, const PANEL_TEXTS& texts, long long index)
{
    char idx[32];
    std::snprintf(idx, sizeof idx, "_%06lld", index);
    return SnapshotChannelTag(ipCamera, texts.camera) + SnapshotTimeStamp(texts.time) + idx;
}

bool WriteRaw(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// A count of written pictures on stderr, at most four times a second. For
// large clips the walker shows its own progress on the same line, so this
// one stays quiet then.
class CWriteProgress {
public:
    ~CWriteProgress() { Finish(); }
    void Enable(bool on) { m_enabled = on; }
    void Finish()
    {
        if (m_shown)
            std::fprintf(stderr, "\r%*s\r", 40, "");
        m_shown = false;
    }
    void Update(long long written)
    {
        if (!m_enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        m_shown = true;
        std::fprintf(stderr, "\rframes: %lld written", written);
        std::fflush(stderr);
    }

private:
    bool m_enabled = false;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

}  // namespace

int RunFrames(int argc, char** argv)
{
    FRAMES_OPTIONS o;
    if (!ParseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    struct stat st {};
    if (::stat(o.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "quorvex-cli: frames: output folder '%s' does not exist\n", o.dir.c_str());
        return 2;
    }
    const std::string folder = o.dir.back() == '/' ? o.dir : o.dir + '/';
    av_log_set_level(AV_LOG_FATAL);  // damaged frames are counted, not logged
    tzset();                          // names carry local time

    // JPEG starts from what the render buffer holds (YUY2); BMP from the
    // drawing fallback's top-row-first BGR; yuv from the planar picture.
    const PictureFormat decodeFormat = o.format == OutFormat::Yuv   ? PictureFormat::Planar420
                                       : o.format == OutFormat::Bmp ? PictureFormat::Bgr24
                                                                    : PictureFormat::Yuy2;
    CFrameDecodeLoop loop(decodeFormat);
    CSnapshotPicture snapshot;
    if (o.format == OutFormat::Jpg && !snapshot.Create()) {
        std::fprintf(stderr, "quorvex-cli: frames: out of memory\n");
        return 2;
    }

    long long pictures = 0, written = 0, video = 0, waiting = 0, failed = 0, unusable = 0;
    bool writeFailed = false;
    std::string failure;
    CClipWalker walker;
    CClipInfoPanel panel;  // the texts the names are made from
    CWriteProgress progress;
    bool progressSet = false;
    // numbered: the picture number the range walk gives, -1 in a full walk.
    auto onVideo = [&](const FRAME_RECORD& r, long long numbered) {
            if (!progressSet) {
                progress.Enable(isatty(STDERR_FILENO) && walker.Reader().FileSize() <= (64u << 20));
                progressSet = true;
            }
            if (writeFailed || pictures > o.to)
                return;  // nothing more to write: read on without decoding
            ++video;
            switch (loop.DecodeRecord(r)) {
            case FrameOutcome::Waiting:
                ++waiting;
                return;
            case FrameOutcome::Failed:
                ++failed;
                return;
            case FrameOutcome::NoPicture:  // AVI chunks only
                return;
            case FrameOutcome::Decoded:
                break;
            }
            const long long index = numbered >= 0 ? numbered : pictures;
            ++pictures;
            if (index < o.from || (index - o.from) % o.every != 0)
                return;
            FRAME_HEADER header = r.header;
            panel.SetClip(o.clip, walker.Reader().IpCamera());
            panel.FromFrameHeader(header);
            const std::string base = BaseName(walker.Reader().IpCamera(), panel.Texts(), index);
            const int w = static_cast<int>(loop.Width()), h = static_cast<int>(loop.Height());
            bool ok = false;
            std::string name;
            switch (o.format) {
            case OutFormat::Jpg:
                name = base + ".jpg";
                if (!snapshot.Prepare(loop.Picture(), w, h, PictureFormat::Yuy2)) {
                    ++unusable;  // a size the still path cannot take
                    return;
                }
                ok = SaveSnapshot(snapshot, o.dir, name, stderr) == SnapshotResult::Saved;
                break;
            case OutFormat::Yuv:
                name = base + "_" + std::to_string(w) + "x" + std::to_string(h) + ".yuv";
                ok = WriteRaw(folder + name, loop.Picture(), loop.PictureSize());
                break;
            case OutFormat::Bmp:
                name = base + ".bmp";
                ok = WriteBmpFromBgr24(folder + name, loop.Picture(), w, h);
                break;
            }
            if (!ok) {
                writeFailed = true;
                failure = folder + name;
                return;
            }
            ++written;
            progress.Update(written);
        };
    // A range decodes from the key frame before its first picture only.
    const bool ranged = o.from > 0 || o.to != LLONG_MAX;
    const bool complete =
        ranged ? walker.RunPictures(o.clip, o.from, o.to, onVideo)
               : walker.Run(o.clip, [&](const FRAME_RECORD& r) { onVideo(r, -1); }, {});
    progress.Finish();

    std::fprintf(stderr,
                 "frames: %lld pictures written of %lld decoded (%lld video frames decoded, %lld before a key "
                 "frame, %lld failed, %lld of a size the still path refuses)\n",
                 written, pictures, video, waiting, failed, unusable);
    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", o.clip.c_str(),
                     walker.Opened() ? walker.Error().c_str()
                                     : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    if (writeFailed) {
        std::fprintf(stderr, "quorvex-cli: frames: cannot write %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
