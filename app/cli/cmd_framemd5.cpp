// quorvex-cli framemd5: decodes every video frame of each clip as playback
// does and prints one MD5 per picture, the check of the decoder glue.
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/cli/cli_command.h"
#include "app/cli/clip_set.h"
#include "app/cli/commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/picture_walk.h"
#include "app/cli/progress_line.h"
#include "app/cli/thread_option.h"
#include "app/clipfiles/md5.h"

namespace {


// The 16-byte digest becomes 32 lowercase hex digits; each snprintf writes two digits and a NUL,
// and the last NUL lands at hex[32] to end the string.
std::string PictureMd5(const CFrameDecodeLoop& loop)
{
    uint8_t digest[16];
    ComputeMd5(loop.Picture(), loop.PictureSize(), digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

int Framemd5Clip(const std::string& path, PictureFormat format, long long from, long long to, int threads,
                 Json* json)
{
    CPictureWalker walker(format);
    Json pictures = Json::array();
    // Each picture's MD5 is computed in this callback, which the walk may run on several threads,
    // and the hex is carried in the work's bytes field.
    const auto md5 = [](const WALK_PICTURE&, const CFrameDecodeLoop& loop, int) {
        return PICTURE_WORK{0, PictureMd5(loop)};
    };
    // The emit callback prints or collects the MD5 computed above, and it returns true for every
    // picture.
    const auto emit = [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
        if (json) {
            pictures.push_back(Json{{"frame", p.frame},
                                    {"record", p.index},
                                    {"width", p.width},
                                    {"height", p.height},
                                    {"md5", made.bytes}});
        } else {
            // "<frame> <record> <w>x<h> <md5>"
            std::printf("%lld %u %ux%u %s\n", p.frame, p.index, p.width, p.height, made.bytes.c_str());
        }
        return true;
    };
    // The default range from 0 to LLONG_MAX covers the whole clip; a narrower one is decoded from
    // the key frame before its start.
    const WALK_END end = walker.RunParallel(path, threads, md5, emit, from, to);
    if (json) {
        const PICTURE_WALK_COUNTS& c = walker.Counts();
        Json& j = *json;
        // A clip that never opened has a null kind, while its path and error are still filled in.
        j["kind"] = end.opened ? Json(walker.IsAvi() ? "avi" : "export") : Json(nullptr);
        j["path"] = path;
        j["video_frames"] = c.video;
        j["pictures"] = std::move(pictures);
        j["failed"] = c.failed;
        // An AVI clip reports its empty frames and an export clip the frames before its first key
        // frame, each under its own key.
        j[walker.IsAvi() ? "empty" : "before_key_frame"] = walker.IsAvi() ? c.empty : c.waiting;
        j["error"] = OrNull(WalkErrorText(end, false));
        j["warning"] = OrNull(WalkWarningText(end));
    }
    // The counts line is written only for a clip that opened, whether or not the walk then failed.
    if (end.opened)
        CliLine("framemd5: " + path + ": " + walker.CountsText());
    return FinishWalk(path, end, false);
}

}  // namespace

void AddFramemd5Command(CLI::App& app)
{
    // The option values live in shared_ptrs, so the per-clip callback and the option bindings both
    // see the values parsed from the command line after this function has returned.
    auto formatName = std::make_shared<std::string>("planar");
    auto range = std::make_shared<std::pair<long long, long long>>(0, LLONG_MAX);
    auto threads = std::make_shared<int>(0);
    CLI::App* cmd = AddClipSetCommand(
        app,
        {"framemd5", "one MD5 per decoded picture, as playback decodes it",
         "one JSON object per clip with its pictures",
         "  0  every clip was read through (a clip ending inside a frame header is\n"
         "     read up to there, with a warning)\n"
         "  2  a clip could not be read, or is damaged\n",
         {"read through", nullptr, "damaged or unreadable"}},
        [formatName, range, threads](const std::string& path, Json* json) {
            // Any name other than yuy2 or bgr24 decodes to planar 4:2:0, and the option's check
            // admits only those three names.
            const PictureFormat format = *formatName == "yuy2"    ? PictureFormat::Yuy2
                                         : *formatName == "bgr24" ? PictureFormat::Bgr24
                                                                  : PictureFormat::Planar420;
            return Framemd5Clip(path, format, range->first, range->second, ThreadCount(*threads), json);
        });
    cmd->add_option("--format", *formatName, "picture format: planar (4:2:0), yuy2 or bgr24")
        ->check(CLI::IsMember({"planar", "yuy2", "bgr24"}))
        ->capture_default_str();
    cmd->add_option("--from", range->first, "the first frame (0-based); a range is decoded from the key frame before it")
        ->check(AtLeast(0))
        ->type_name("I");
    cmd->add_option("--to", range->second, "the last frame")->check(AtLeast(0))->type_name("J");
    AddThreadsOption(cmd, threads.get());
    cmd->footer(cmd->get_footer() +
                "\nOutput: one line per picture, \"FRAME RECORD WIDTHxHEIGHT MD5\"; FRAME is the frame\n"
                "number (the 0-based video frame: every video frame counts, a frame that gives no\n"
                "picture has no line); RECORD is the record index of an export clip (audio\n"
                "records count too) or the video frame of an AVI clip.\n");
}
