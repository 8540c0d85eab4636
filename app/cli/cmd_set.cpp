// quorvex-cli set: what an evidence set holds, per camera: its clips, the
// covered time ranges, the gaps and overlaps, and the integrity of each
// clip (checked in the background as the window does, results cached).
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/json_out.h"
#include "app/cli/progress_line.h"
#include "app/cli/recording_times.h"
#include "app/cli/thread_option.h"
#include "app/info/panel_time.h"
#include "app/set/clip_set_model.h"
#include "app/set/set_verifier.h"

namespace {

// Options of one run; threads stays 0 unless --threads is given, since that option accepts only 1
// or more.
struct SET_OPTIONS {
    std::vector<std::string> arguments;
    bool recursive = false;
    bool json = false;
    bool noVerify = false;
    int threads = 0;
    TIME_OPTIONS times;
};

// "4.0 s" under a minute, else "h:mm:ss".
std::string DurationText(int64_t ms)
{
    char buf[48];
    // Under a minute either way, seconds with one decimal: -1500 gives "-1.5 s"; longer spans are
    // h:mm:ss, so 3725000 gives "1:02:05".
    if (ms < 60000 && ms > -60000) {
        std::snprintf(buf, sizeof buf, "%.1f s", double(ms) / 1000.0);
    } else {
        // Works on the magnitude so the division and modulo parts come out non-negative; the sign
        // is printed once in front.
        const int64_t s = (ms < 0 ? -ms : ms) / 1000;
        std::snprintf(buf, sizeof buf, "%s%" PRId64 ":%02d:%02d", ms < 0 ? "-" : "", s / 3600, int(s / 60 % 60),
                      int(s % 60));
    }
    return buf;
}

std::string TimeText(int64_t ms, const TIME_OPTIONS& options)
{
    // Range bounds are milliseconds while the recording time text takes whole seconds; 1999 ms
    // truncates to 1 s.
    return RecordingTimeText(uint32_t(ms / 1000), options);
}

Json RangeJson(const TIME_RANGE& r)
{
    // Both bounds are kept to the millisecond in the numbers; the UTC texts are whole seconds.
    return Json{{"start_ms", r.startMs},
                {"end_ms", r.endMs},
                {"start_utc", IsoUtcTime(r.startMs / 1000)},
                {"end_utc", IsoUtcTime(r.endMs / 1000)}};
}

Json ClipJson(const SET_CLIP& c)
{
    Json failed = Json::array();
    for (const uint32_t f : c.check.failedFrames)
        failed.push_back(f);
    // A zero width or height, a negative codec and a clip without times are written as null rather
    // than as their placeholder values.
    return Json{{"path", c.path},
                {"file", c.fileName},
                {"kind", c.avi ? "avi" : "export"},
                {"camera", c.cameraName},
                {"first_time", c.haveTime ? Json(c.firstTime) : Json(nullptr)},
                {"last_time", c.haveTime ? Json(c.lastTime) : Json(nullptr)},
                {"first_time_utc", c.haveTime ? Json(IsoUtcTime(c.firstTime)) : Json(nullptr)},
                {"start_ms", c.startMs},
                {"end_ms", c.EndMs()},
                {"duration_ms", c.durationMs},
                {"width", c.width ? Json(c.width) : Json(nullptr)},
                {"height", c.height ? Json(c.height) : Json(nullptr)},
                {"codec", c.codec >= 0 ? Json(c.codec) : Json(nullptr)},
                {"sound", c.sound},
                {"frames", c.frames},
                {"state", IntegrityKey(c.check.state)},
                {"integrity", IntegrityText(c)},
                {"failed_frames", failed},
                {"changed", c.changed},
                {"error", OrNull(c.check.error)}};
}

struct COUNTS {
    size_t intact = 0, failed = 0, damaged = 0, unchecked = 0;
    void Add(const SET_CLIP& c)
    {
        switch (c.check.state) {
        case ClipIntegrity::Intact: ++intact; break;
        case ClipIntegrity::FramesFailed: ++failed; break;
        case ClipIntegrity::Damaged: ++damaged; break;
        // Any other state, such as a clip the verifier did not reach or skipped with --no-verify,
        // counts as not checked.
        default: ++unchecked; break;
        }
    }
    std::string Text() const
    {
        std::string t = std::to_string(intact) + " intact, " + std::to_string(failed) + " with failed frames, " +
                        std::to_string(damaged) + " damaged";
        // The "not checked" part appears only when there are such clips, so a fully checked set
        // reads in three parts.
        if (unchecked)
            t += ", " + std::to_string(unchecked) + " not checked";
        return t;
    }
};

void PrintText(const std::vector<SET_CLIP>& clips, const std::vector<CAMERA_LANE>& lanes, const TIME_OPTIONS& t)
{
    for (const CAMERA_LANE& lane : lanes) {
        COUNTS counts;
        // A lane holds indexes into clips, not copies, so both outputs look each clip up in the
        // shared vector.
        for (const size_t i : lane.clips)
            counts.Add(clips[i]);
        std::printf("camera %s: %zu clips, %zu covered ranges, %zu gaps, %zu overlaps\n", lane.name.c_str(),
                    lane.clips.size(), lane.covered.size(), lane.gaps.size(), lane.overlaps.size());
        for (const size_t i : lane.clips) {
            const SET_CLIP& c = clips[i];
            // A clip whose width is 0 shows "-" for its size.
            std::string size = c.width ? std::to_string(c.width) + "x" + std::to_string(c.height) : "-";
            std::printf("  clip     %s .. %s  %s  %s codec %s  %s  %" PRId64 " frames  %s%s  %s\n",
                        c.haveTime ? RecordingTimeText(c.firstTime, t).c_str() : "-",
                        c.haveTime ? RecordingTimeText(c.lastTime, t).c_str() : "-", DurationText(c.durationMs).c_str(),
                        size.c_str(), c.codec >= 0 ? std::to_string(c.codec).c_str() : "?",
                        c.sound ? "sound" : "no sound", c.frames, IntegrityText(c).c_str(),
                        c.changed ? " (changed)" : "", c.fileName.c_str());
        }
        for (const TIME_RANGE& r : lane.covered)
            std::printf("  covered  %s .. %s (%s)\n", TimeText(r.startMs, t).c_str(), TimeText(r.endMs, t).c_str(),
                        DurationText(r.Length()).c_str());
        for (const TIME_RANGE& r : lane.gaps)
            std::printf("  gap      %s .. %s (%s)\n", TimeText(r.startMs, t).c_str(), TimeText(r.endMs, t).c_str(),
                        DurationText(r.Length()).c_str());
        for (const SET_OVERLAP& o : lane.overlaps)
            std::printf("  overlap  %s .. %s (%s): %s and %s\n", TimeText(o.range.startMs, t).c_str(),
                        TimeText(o.range.endMs, t).c_str(), DurationText(o.range.Length()).c_str(),
                        clips[o.first].fileName.c_str(), clips[o.second].fileName.c_str());
        // The lane's own tally, closing its block after the clips, ranges, gaps and overlaps.
        std::printf("  integrity %s\n", counts.Text().c_str());
    }
}

// One object with a per-camera list of ranges and counts naming clips by file name, a full list of
// clips, and the files that were not clips.
Json SetJson(const CClipSet& set, const std::vector<SET_CLIP>& clips, const std::vector<CAMERA_LANE>& lanes)
{
    Json j;
    Json cameras = Json::array();
    for (const CAMERA_LANE& lane : lanes) {
        COUNTS counts;
        Json files = Json::array(), covered = Json::array(), gaps = Json::array(), overlaps = Json::array();
        for (const size_t i : lane.clips) {
            counts.Add(clips[i]);
            files.push_back(clips[i].fileName);
        }
        for (const TIME_RANGE& r : lane.covered)
            covered.push_back(RangeJson(r));
        for (const TIME_RANGE& r : lane.gaps)
            gaps.push_back(RangeJson(r));
        for (const SET_OVERLAP& o : lane.overlaps) {
            Json oj = RangeJson(o.range);
            // Each overlap names its two clips by file name, in the order the lane gives them.
            oj["clips"] = Json::array({clips[o.first].fileName, clips[o.second].fileName});
            overlaps.push_back(std::move(oj));
        }
        cameras.push_back(Json{{"camera", lane.name},
                               {"clips", files},
                               {"covered", covered},
                               {"gaps", gaps},
                               {"overlaps", overlaps},
                               {"integrity",
                                Json{{"intact", counts.intact},
                                     {"frames_failed", counts.failed},
                                     {"damaged", counts.damaged},
                                     {"not_checked", counts.unchecked}}}});
    }
    j["cameras"] = std::move(cameras);
    Json list = Json::array();
    for (const SET_CLIP& c : clips)
        list.push_back(ClipJson(c));
    j["clips"] = std::move(list);
    Json notClips = Json::array();
    // Files that are not clips are listed here as well as reported as messages, each with its
    // error.
    for (const NOT_A_CLIP& n : set.NotClips())
        notClips.push_back(Json{{"path", n.path}, {"error", n.error}});
    j["not_clips"] = std::move(notClips);
    return j;
}

int RunSet(const SET_OPTIONS& o)
{
    CClipSet set;
    // The set is loaded once; clips, lanes and the lists of problems all come from it.
    set.Load(o.arguments, o.recursive);
    int worst = 0;
    // Empty folders and files that are not clips raise the exit code to 2 but do not stop the
    // listing.
    for (const std::string& folder : set.EmptyFolders()) {
        CliMessage(folder, "no .exp or .avi clips in this folder");
        worst = 2;
    }
    for (const NOT_A_CLIP& n : set.NotClips()) {
        CliMessage(n.path, "not a clip: " + n.error);
        worst = 2;
    }
    if (!o.noVerify) {
        CProgressLine& line = CProgressLine::Get();
        // Each time the callback fires it redraws the progress line from the verifier's done and
        // total counts.
        CSetVerifier verifier(set, [&](size_t) {
            line.Update("checking clips: " + std::to_string(verifier.Done()) + " of " +
                        std::to_string(verifier.Total()));
        });
        // Wait blocks until every clip has been checked, so the clips read below carry their
        // results; the progress line is cleared before any output.
        verifier.Start(o.threads);
        verifier.Wait();
        line.Clear();
    }
    const std::vector<SET_CLIP> clips = set.Clips();
    // Lanes are built after verification from the same copy of the clips that the output indexes
    // into.
    const std::vector<CAMERA_LANE> lanes = BuildLanes(clips);
    if (o.json)
        PrintJson(SetJson(set, clips, lanes));
    else
        PrintText(clips, lanes, o.times);
    COUNTS all;
    for (const SET_CLIP& c : clips)
        all.Add(c);
    // A summary over all cameras follows either output, text or JSON.
    CliMessage("", std::to_string(clips.size()) + " clips of " + std::to_string(lanes.size()) + " cameras: " +
                       all.Text());
    // Damage always gives 2; failed frames give 1 only when no input problem has already set 2.
    if (all.damaged)
        worst = 2;
    else if (all.failed && worst == 0)
        worst = 1;
    return worst;
}

}  // namespace

void AddSetCommand(CLI::App& app)
{
    auto o = std::make_shared<SET_OPTIONS>();
    CLI::App* cmd = app.add_subcommand(
        "set", "an evidence set per camera: clips, covered time ranges, gaps, overlaps and their integrity");
    // Folders and single clip files may be mixed; Load sorts them into clips, empty folders and
    // files that are not clips.
    cmd->add_option("CLIP", o->arguments, "folders of .exp and .avi clips, and clip files")->required()->type_name("");
    cmd->add_flag("-r,--recursive", o->recursive, "take the clips in the subfolders of a folder too");
    cmd->add_flag("--json", o->json, "one JSON object: cameras with their ranges, clips, files that are not clips");
    // With --no-verify no check runs; only results that are cached and still hold appear, the rest
    // count as not checked.
    cmd->add_flag("--no-verify", o->noVerify, "list from the headers only; show cached results that still hold");
    // AtLeast(1) rejects 0, so 0 only ever means the option was left out.
    cmd->add_option("--threads", o->threads, "clips checked at once (default: a few)")->check(AtLeast(1));
    AddTimeOptions(cmd, o->times, true);
    SetExitCodes(cmd, "  0  every clip is intact (or not checked with --no-verify)\n"
                      "  1  some clips have frames that failed their check\n"
                      "  2  a clip is damaged, a file is not a clip, or a folder holds none\n");
    SetCommandRun(cmd, [o] { return RunSet(*o); });
}
