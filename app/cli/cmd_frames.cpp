// quorvex-cli frames: decodes a clip's video as playback does (export and
// AVI clips alike) and writes the chosen pictures into a folder: JPEG
// through the snapshot path, raw planar 4:2:0, or 24-bit BMP. Names come
// from the camera, the recording time and the picture's index only.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cli/bmp_writer.h"
#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/picture_walk.h"
#include "app/cli/progress_line.h"
#include "app/cli/thread_option.h"
#include "app/info/clip_info_panel.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"
#include "common/zeroed_buffer.h"

namespace {

enum class OutFormat { Jpg, Yuv, Bmp };

struct FRAMES_OPTIONS {
    std::string clip;
    std::string dir;
    std::string formatName = "jpg";
    long long every = 1;
    long long from = 0;
    long long to = LLONG_MAX;  // inclusive
    int threads = 0;           // 0: the machine's cores
};

// "[CHnn]yyddmm_hhmmss_ffffff" from the snapshot dialog's proposal for the
// panel's texts and the picture's frame number. Only brackets, letters,
// digits, '-' and '_' can appear.
std::string BaseName(const WALK_PICTURE& p, CClipInfoPanel& panel)
{
    if (p.header) {
        FRAME_HEADER header = *p.header;
        panel.FromFrameHeader(header);
    } else if (p.info) {
        panel.FromAviInfo(*p.info);
    }
    char idx[32];
    std::snprintf(idx, sizeof idx, "_%06lld", p.frame);
    const PANEL_TEXTS texts = panel.Texts();
    return SnapshotChannelTag(p.ipCamera, texts.camera) + SnapshotTimeStamp(texts.time) + idx;
}

// What a picture's work made of it.
enum WorkStatus : int {
    kSkipped,   // not one of the pictures to write
    kUnusable,  // a size the still path cannot take
    kMade,      // bytes hold the file
    kFailed,    // bytes hold the message, if any
};

// A thread's own JPEG tools.
struct JPEG_TOOLS {
    CSnapshotPicture snapshot;
    ZeroedBuffer scratch;  // the encoder's output

    bool Create()
    {
        scratch = MakeZeroedBuffer(JPEG_OUTPUT_BUFFER_SIZE);
        return scratch && snapshot.Create();
    }
};

class CFramesRun {
public:
    CFramesRun(const FRAMES_OPTIONS& o, OutFormat format, int threads)
        : m_o(o), m_format(format), m_folder(o.dir.back() == '/' ? o.dir : o.dir + '/'), m_jpeg(size_t(threads))
    {
    }

    // The first thread's JPEG tools, made before the walk starts.
    bool Create()
    {
        m_jpeg[0] = std::make_unique<JPEG_TOOLS>();
        return m_jpeg[0]->Create();
    }

    // Any thread: the picture converted and encoded into the file's bytes.
    PICTURE_WORK Work(const WALK_PICTURE& p, const CFrameDecodeLoop& loop, int thread)
    {
        if (!Wanted(p.frame))
            return {kSkipped, {}};
        const int w = static_cast<int>(loop.Width()), h = static_cast<int>(loop.Height());
        PICTURE_WORK made{kMade, Spare()};
        switch (m_format) {
        case OutFormat::Jpg: {
            std::unique_ptr<JPEG_TOOLS>& tools = m_jpeg[size_t(thread)];
            if (!tools) {
                tools = std::make_unique<JPEG_TOOLS>();
                if (!tools->Create())
                    return {kFailed, SnapshotResultMessage(SnapshotResult::NoEncoder)};
            }
            if (!tools->snapshot.Prepare(loop.Picture(), w, h, PictureFormat::Yuy2))
                return {kUnusable, {}};
            const SnapshotResult r = EncodeSnapshot(tools->snapshot, &made.bytes, tools->scratch.get());
            if (r != SnapshotResult::Saved)
                return {kFailed, SnapshotResultMessage(r)};
            break;
        }
        case OutFormat::Yuv:
            made.bytes.assign(reinterpret_cast<const char*>(loop.Picture()), loop.PictureSize());
            break;
        case OutFormat::Bmp:
            if (!BmpFromBgr24(loop.Picture(), w, h, &made.bytes))
                made.status = kFailed;
            break;
        }
        return made;
    }

    // The calling thread, in picture order: names, writes and counts; false
    // once nothing more is to be written.
    bool Emit(const WALK_PICTURE& p, PICTURE_WORK& made, uint64_t fileSize)
    {
        if (p.frame > m_o.to)
            return false;  // nothing more to write: read on without decoding
        if (!Wanted(p.frame))
            return true;
        m_panel.SetClip(m_o.clip, p.ipCamera);
        const std::string base = BaseName(p, m_panel);
        if (made.status == kUnusable) {
            ++m_unusable;
            return true;
        }
        std::string name;
        bool ok = made.status == kMade;
        CProgressLine& progress = CProgressLine::Get();
        switch (m_format) {
        case OutFormat::Jpg:
            name = base + ".jpg";
            progress.Clear();  // the save may print why it failed
            if (ok)
                ok = WriteSnapshot(made.bytes, m_o.dir, name, stderr) == SnapshotResult::Saved;
            else
                std::fprintf(stderr, "%s\n", made.bytes.c_str());
            break;
        case OutFormat::Yuv:
            name = base + "_" + std::to_string(p.width) + "x" + std::to_string(p.height) + ".yuv";
            break;
        case OutFormat::Bmp:
            name = base + ".bmp";
            break;
        }
        if (ok && m_format != OutFormat::Jpg)
            ok = WriteFileBytes(m_folder + name, reinterpret_cast<const uint8_t*>(made.bytes.data()),
                                made.bytes.size());
        GiveBack(std::move(made.bytes));
        if (!ok) {
            m_failure = m_folder + name;
            return false;
        }
        ++m_written;
        // Large export clips show how far they are read instead.
        if (fileSize <= (64u << 20))
            progress.Update("frames: " + std::to_string(m_written) + " written");
        return true;
    }

    long long Written() const { return m_written; }
    long long Unusable() const { return m_unusable; }
    // The file that could not be written ("" when all were).
    const std::string& Failure() const { return m_failure; }

private:
    // Frames from, from + every, ... up to to; a frame without a picture is passed over.
    bool Wanted(long long frame) const
    {
        return frame >= m_o.from && frame <= m_o.to && (frame - m_o.from) % m_o.every == 0;
    }

    // Files' storage is handed round rather than freed and taken anew: large
    // blocks freed on one thread and taken on others would be given back to
    // the system and faulted in again for every picture.
    std::string Spare()
    {
        std::lock_guard<std::mutex> lk(m_spareLock);
        if (m_spare.empty())
            return {};
        std::string s = std::move(m_spare.back());
        m_spare.pop_back();
        return s;
    }
    void GiveBack(std::string&& s)
    {
        std::lock_guard<std::mutex> lk(m_spareLock);
        if (s.capacity() > 0 && m_spare.size() < kMaxSpare)
            m_spare.push_back(std::move(s));
    }
    static constexpr size_t kMaxSpare = 512;

    const FRAMES_OPTIONS& m_o;
    const OutFormat m_format;
    const std::string m_folder;
    std::vector<std::unique_ptr<JPEG_TOOLS>> m_jpeg;  // one a thread
    std::mutex m_spareLock;
    std::vector<std::string> m_spare;
    CClipInfoPanel m_panel;  // the texts the names are made from
    long long m_written = 0, m_unusable = 0;
    std::string m_failure;
};

int Frames(const FRAMES_OPTIONS& o)
{
    const OutFormat format = o.formatName == "yuv" ? OutFormat::Yuv : o.formatName == "bmp" ? OutFormat::Bmp : OutFormat::Jpg;
    struct stat st {};
    if (::stat(o.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        CliMessage("frames", "output folder '" + o.dir + "' does not exist");
        return 2;
    }
    tzset();  // names carry local time

    // JPEG starts from what the render buffer holds (YUY2); BMP from the
    // drawing fallback's top-row-first BGR; yuv from the planar picture.
    const PictureFormat decodeFormat = format == OutFormat::Yuv   ? PictureFormat::Planar420
                                       : format == OutFormat::Bmp ? PictureFormat::Bgr24
                                                                    : PictureFormat::Yuy2;
    const int threads = ThreadCount(o.threads);
    CFramesRun run(o, format, threads);
    if (format == OutFormat::Jpg && !run.Create()) {
        CliMessage("frames", "out of memory");
        return 2;
    }

    CPictureWalker walker(decodeFormat);
    const auto work = [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop, int thread) {
        return run.Work(p, loop, thread);
    };
    const auto emit = [&](const WALK_PICTURE& p, PICTURE_WORK& made) { return run.Emit(p, made, walker.FileSize()); };
    const WALK_END end = walker.RunParallel(o.clip, threads, work, emit, o.from, o.to);

    if (end.opened)
        CliLine("frames: " + o.clip + ": " + std::to_string(run.Written()) + " pictures written; " +
                walker.CountsText() + "; " + std::to_string(run.Unusable()) + " of a size the still path refuses");
    const int code = FinishWalk(o.clip, end, false);
    if (code != 0)
        return code;
    if (!run.Failure().empty()) {
        CliMessage("frames", "cannot write " + run.Failure());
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
    cmd->add_option("--every", o->every, "write every Nth frame's picture (counted from --from)")->check(AtLeast(1))->type_name("N");
    cmd->add_option("--from", o->from, "the first frame to write (0-based)")
        ->check(AtLeast(0))
        ->type_name("I");
    cmd->add_option("--to", o->to, "the last frame to write")->check(AtLeast(0))->type_name("J");
    AddThreadsOption(cmd, &o->threads);
    SetExitCodes(cmd, "  0  the pictures were written (a clip ending inside a frame header is read up\n"
                      "     to there, with a warning)\n"
                      "  1  a picture could not be written\n"
                      "  2  the clip could not be read or is damaged, or the folder does not exist\n");
    cmd->footer(cmd->get_footer() +
                "\nFrames are numbered from 0, every video frame counting, whether it gives a\n"
                "picture or not; names are [CHnn]yyddmm_hhmmss_ffffff.jpg from the camera, the\n"
                "recording time and the frame number.\n"
                "With --threads N the groups of pictures from key frame to key frame of an\n"
                "export clip are decoded and encoded on N threads and written in order on one;\n"
                "the files and the output are the same for every N.\n");
    SetCommandRun(cmd, [o] { return Frames(*o); });
}
