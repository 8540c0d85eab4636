// quorvex-cli frames: decodes a clip's video as playback does (export and
// AVI clips alike) and writes the chosen pictures into a folder: JPEG
// through the snapshot path, raw planar 4:2:0, or 24-bit BMP. Names come
// from the camera, the recording time and the picture's index only.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/cli/bmp_writer.h"
#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/picture_walk.h"
#include "app/cli/progress_line.h"
#include "app/info/clip_info_panel.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"

namespace {

enum class OutFormat { Jpg, Yuv, Bmp };

struct FRAMES_OPTIONS {
    std::string clip;
    std::string dir;
    std::string formatName = "jpg";
    long long every = 1;
    long long from = 0;
    long long to = LLONG_MAX;  // inclusive
};

// "[CHnn]yyddmm_hhmmss_iiiiii" from the snapshot dialog's proposal for the
// panel's texts and the picture's index. Only brackets, letters, digits, '-'
// and '_' can appear.
std::string BaseName(const WALK_PICTURE& p, CClipInfoPanel& panel)
{
    if (p.header) {
        FRAME_HEADER header = *p.header;
        panel.FromFrameHeader(header);
    } else if (p.info) {
        panel.FromAviInfo(*p.info);
    }
    char idx[32];
    std::snprintf(idx, sizeof idx, "_%06lld", p.n);
    const PANEL_TEXTS texts = panel.Texts();
    return SnapshotChannelTag(p.ipCamera, texts.camera) + SnapshotTimeStamp(texts.time) + idx;
}

bool WriteRaw(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}


int Frames(const FRAMES_OPTIONS& o)
{
    const OutFormat format = o.formatName == "yuv" ? OutFormat::Yuv : o.formatName == "bmp" ? OutFormat::Bmp : OutFormat::Jpg;
    struct stat st {};
    if (::stat(o.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        CliMessage("frames", "output folder '" + o.dir + "' does not exist");
        return 2;
    }
    const std::string folder = o.dir.back() == '/' ? o.dir : o.dir + '/';
    tzset();  // names carry local time

    // JPEG starts from what the render buffer holds (YUY2); BMP from the
    // drawing fallback's top-row-first BGR; yuv from the planar picture.
    const PictureFormat decodeFormat = format == OutFormat::Yuv   ? PictureFormat::Planar420
                                       : format == OutFormat::Bmp ? PictureFormat::Bgr24
                                                                    : PictureFormat::Yuy2;
    CSnapshotPicture snapshot;
    if (format == OutFormat::Jpg && !snapshot.Create()) {
        CliMessage("frames", "out of memory");
        return 2;
    }

    long long written = 0, unusable = 0;
    bool writeFailed = false;
    std::string failure;
    CPictureWalker walker(decodeFormat);
    CClipInfoPanel panel;  // the texts the names are made from
    CProgressLine& progress = CProgressLine::Get();
    const WALK_END end = walker.Run(o.clip, [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        if (p.n > o.to)
            return false;  // nothing more to write: read on without decoding
        if (p.n < o.from || (p.n - o.from) % o.every != 0)
            return true;
        panel.SetClip(o.clip, p.ipCamera);
        const std::string base = BaseName(p, panel);
        const int w = static_cast<int>(loop.Width()), h = static_cast<int>(loop.Height());
        bool ok = false;
        std::string name;
        switch (format) {
        case OutFormat::Jpg:
            name = base + ".jpg";
            if (!snapshot.Prepare(loop.Picture(), w, h, PictureFormat::Yuy2)) {
                ++unusable;  // a size the still path cannot take
                return true;
            }
            progress.Clear();  // the save may print why it failed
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
            return false;
        }
        ++written;
        // Large export clips show how far they are read instead.
        if (walker.FileSize() <= (64u << 20))
            progress.Update("frames: " + std::to_string(written) + " written");
        return true;
    }, o.from, o.to);

    if (end.opened)
        CliLine("frames: " + o.clip + ": " + std::to_string(written) + " pictures written; " + walker.CountsText() +
                "; " + std::to_string(unusable) + " of a size the still path refuses");
    const int code = FinishWalk(o.clip, end, false);
    if (code != 0)
        return code;
    if (writeFailed) {
        CliMessage("frames", "cannot write " + failure);
        return 1;
    }
    return 0;
}

}  // namespace

void AddFramesCommand(CLI::App& app)
{
    auto o = std::make_shared<FRAMES_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("frames", "write a clip's decoded pictures into a folder");
    cmd->add_option("CLIP", o->clip, "the clip")->required()->type_name("");
    cmd->add_option("-o,--out", o->dir, "the folder, which must exist")->required()->type_name("DIR");
    cmd->add_option("--format", o->formatName, "jpg (as a snapshot), yuv (planar 4:2:0) or bmp (24-bit)")
        ->check(CLI::IsMember({"jpg", "yuv", "bmp"}))
        ->capture_default_str();
    cmd->add_option("--every", o->every, "write every Nth picture")->check(AtLeast(1))->type_name("N");
    cmd->add_option("--from", o->from, "the first picture to write (0-based)")
        ->check(AtLeast(0))
        ->type_name("I");
    cmd->add_option("--to", o->to, "the last picture to write")->check(AtLeast(0))->type_name("J");
    SetExitCodes(cmd, "  0  the pictures were written (a clip ending inside a frame header is read up\n"
                      "     to there, with a warning)\n"
                      "  1  a picture could not be written\n"
                      "  2  the clip could not be read or is damaged, or the folder does not exist\n");
    cmd->footer(cmd->get_footer() +
                "\nPictures are counted from 0 in decoding order; names are\n"
                "[CHnn]yyddmm_hhmmss_nnnnnn.jpg from the camera, the recording time and the index.\n");
    SetCommandRun(cmd, [o] { return Frames(*o); });
}
