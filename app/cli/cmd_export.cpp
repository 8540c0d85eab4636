// quorvex-cli export: a clip (or a range of it) to MP4 or Matroska; see
// clip_export.h for what is carried over and what is encoded.
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/recording_times.h"
#include "app/export/clip_export.h"

namespace {

// AtKeyFrame falls through to the shared return, which also covers any value outside the three
// listed.
const char* StartText(ExportStart start)
{
    switch (start) {
    case ExportStart::EditList:
        return "from the key frame before, hidden by an edit list";
    case ExportStart::Reencoded:
        return "encoded from the first picture (decoded from the key frame before)";
    case ExportStart::AtKeyFrame:
        break;
    }
    return "at a key frame";
}

struct EXPORT_COMMAND_OPTIONS {
    CLIP_EXPORT_OPTIONS clip;
    // Only "mkv" changes the output; the option's check admits nothing but "mp4" and "mkv".
    std::string format = "mp4";
    std::string fromTime, toTime;
    TIME_OPTIONS times;
};

// --from-time and --to-time into the clip's options; false after a message.
bool ReadTimeRange(EXPORT_COMMAND_OPTIONS& options)
{
    // Each entry ties an option's name and text to its field in the clip options, so one loop
    // parses and reports both limits.
    const struct {
        const char* name;
        const std::string& text;
        int64_t* value;
    } limits[] = {{"--from-time", options.fromTime, &options.clip.fromTime},
                  {"--to-time", options.toTime, &options.clip.toTime}};
    for (const auto& limit : limits) {
        // An empty text leaves the clip option as it was; a bad one is reported with the date
        // order set by the time options.
        if (!limit.text.empty() && !ParseTimeArgument(limit.text, options.times, limit.value)) {
            std::fprintf(stderr,
                         "quorvex-cli: %s: '%s' is no recording time (seconds since 1970, or %s hh:mm[:ss])\n",
                         limit.name, limit.text.c_str(),
                         options.times.dateOrder == DATE_ORDER_DMY ? "dd/mm/yyyy" : "mm/dd/yyyy");
            return false;
        }
    }
    return true;
}

int RunExport(EXPORT_COMMAND_OPTIONS& options)
{
    CLIP_EXPORT_OPTIONS& o = options.clip;
    // The container is set from --format before the time range is read, since ExportClip reads
    // both from the same options.
    o.mkv = options.format == "mkv";
    if (!ReadTimeRange(options))
        return 2;
    CLIP_EXPORT_RESULT r;
    // On failure ExportClip leaves its reason in r.error, which is printed after the clip's path.
    if (!ExportClip(o, &r)) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", o.clip.c_str(), r.error.c_str());
        return 2;
    }
    std::printf("exported frames %lld..%lld: %lld pictures (%s), start %s\n", (long long)r.firstFrame,
                (long long)r.lastFrame, (long long)r.pictures, r.videoMode.c_str(), StartText(r.start));
    // The PSNR line is printed only for a value above zero, and the sound line below only when
    // there are audio samples.
    if (r.psnr > 0)
        std::printf("psnr %.2f dB against the player's pictures\n", r.psnr);
    for (const EXPORT_LEFT_OUT& run : r.leftOut)
        std::printf("%s\n", LeftOutText(run).c_str());
    if (!r.stampRepairText.empty())
        std::printf("%s\n", r.stampRepairText.c_str());
    if (r.audioSamples > 0)
        std::printf("sound %lld samples at %d Hz, offset %lld ms from the first picture\n",
                    (long long)r.audioSamples, r.audioRate, (long long)r.audioOffsetMs);
    std::printf("source sha256 %s\n", r.sha256.c_str());
    return 0;
}

}  // namespace

void AddExportCommand(CLI::App& app)
{
    auto o = std::make_shared<EXPORT_COMMAND_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("export", "write a clip or a range of it as MP4 (or Matroska) for other players");
    cmd->add_option("CLIP", o->clip.clip, "the export or AVI clip")->required()->type_name("");
    cmd->add_option("-o,--out", o->clip.out, "the file to write; replaced when it exists")
        ->required()
        ->type_name("FILE.mp4");
    cmd->add_option("--format", o->format, "mp4, or mkv to keep Motion JPEG and PCM sound as they are")
        ->check(CLI::IsMember({"mp4", "mkv"}))
        ->type_name("mp4|mkv");
    // --from and --to count video frame indices, while --from-time and --to-time are recording
    // times read separately.
    cmd->add_option("--from", o->clip.from, "first frame number (the 0-based video frame index)")->check(AtLeast(0))->type_name("I");
    cmd->add_option("--to", o->clip.to, "last frame number, inclusive")->check(AtLeast(0))->type_name("J");
    cmd->add_option("--from-time", o->fromTime,
                    "first recording time: \"dd/mm/yyyy hh:mm:ss\" in local time (UTC with --utc), or seconds "
                    "since 1970 UTC")
        ->type_name("T");
    cmd->add_option("--to-time", o->toTime, "last recording time, inclusive")->type_name("T");
    // --utc only changes how the time range is read; the rest of the time options are added by
    // AddTimeOptions.
    cmd->add_flag("--utc", o->times.utc, "read --from-time and --to-time as UTC, not local time");
    AddTimeOptions(cmd, o->times, false);
    cmd->add_flag("--burn-in", o->clip.burnIn, "draw the recording time and camera into the pictures (encodes)");
    SetExitCodes(cmd, "  0  the file was written\n"
                      "  2  the clip could not be read, the range is empty, or the file could not be\n"
                      "     written (nothing is left behind)\n");
    SetCommandRun(cmd, [o] { return RunExport(*o); });
}
