// quorvex-cli activity: the segments of activity in each clip (and with
// --per-frame every frame's score), from the activity scan.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/activity/activity_segments.h"
#include "app/cli/activity_scan.h"
#include "app/cli/cli_command.h"
#include "app/cli/clip_set.h"
#include "app/cli/commands.h"
#include "app/cli/finish_walk.h"
#include "app/cli/progress_line.h"
#include "app/cli/thread_option.h"
#include "app/info/panel_time.h"

namespace {

struct ACTIVITY_OPTIONS {
    std::string roi;          // "X,Y,W,H" or ""
    double threshold = 0.25;  // percent of the region
    double minLength = 0.5;   // seconds
    double gap = 0.5;         // seconds
    bool csv = false;
    bool perFrame = false;
    bool noCache = false;
    int threads = 0;
};

// No picture is larger; the region's sums stay far from overflowing.
constexpr int kMaxSide = 1 << 16;

bool ParseRoi(const std::string& text, ACTIVITY_ROI* roi)
{
    if (text.empty())
        return true;
    int used = 0;
    ACTIVITY_ROI r;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%n", &r.x, &r.y, &r.width, &r.height, &used) != 4 ||
        size_t(used) != text.size() || r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x > kMaxSide ||
        r.y > kMaxSide || r.width > kMaxSide || r.height > kMaxSide)
        return false;
    *roi = r;
    return true;
}

std::string Percent(uint16_t score)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", unsigned(score / 100), unsigned(score % 100));
    return text;
}

Json ScoreJson(uint16_t score) { return score == kNoActivityScore ? Json(nullptr) : Json(score / 100.0); }

std::string RoiText(const ACTIVITY_ROI& r)
{
    if (r.Empty())
        return "all";
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string LocalTime(uint32_t t) { return t ? RecordingTimeText(t, TIME_OPTIONS{}) : "-"; }
std::string UtcTime(uint32_t t) { return t ? IsoUtcTime(t) : "-"; }
Json TimeJson(uint32_t t, bool utc)
{
    return t ? Json(utc ? IsoUtcTime(t) : RecordingTimeText(t, TIME_OPTIONS{})) : Json(nullptr);
}

// RFC 4180: a field with a comma, quote or line end is quoted, its quotes doubled.
std::string CsvField(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string quoted = "\"";
    for (char c : s)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void PrintText(const ACTIVITY_SCAN& scan, const std::vector<ACTIVITY_SEGMENT>& segments, const ACTIVITY_ROI& roi,
               bool perFrame)
{
    std::printf("region %s, %zu segments\n", RoiText(roi).c_str(), segments.size());
    for (const ACTIVITY_SEGMENT& s : segments) {
        const uint32_t t0 = scan.times[size_t(s.first)], t1 = scan.times[size_t(s.last)];
        std::printf("frames %lld-%lld  %s .. %s  (%s .. %s)  peak %s%%  mean %s%%\n", s.first, s.last,
                    LocalTime(t0).c_str(), LocalTime(t1).c_str(), UtcTime(t0).c_str(), UtcTime(t1).c_str(),
                    Percent(s.peak).c_str(), Percent(s.mean).c_str());
    }
    if (!perFrame)
        return;
    for (size_t i = 0; i < scan.scores.size(); ++i) {
        if (scan.scores[i] != kNoActivityScore)
            std::printf("frame %zu %s\n", i, Percent(scan.scores[i]).c_str());
    }
}

void PrintCsv(const ACTIVITY_SCAN& scan, const std::vector<ACTIVITY_SEGMENT>& segments, const ACTIVITY_ROI& roi,
              bool perFrame)
{
    if (perFrame) {
        std::printf("frame,score,time_utc\n");
        for (size_t i = 0; i < scan.scores.size(); ++i) {
            if (scan.scores[i] != kNoActivityScore)
                std::printf("%zu,%s,%s\n", i, Percent(scan.scores[i]).c_str(),
                            scan.times[i] ? IsoUtcTime(scan.times[i]).c_str() : "");
        }
        return;
    }
    std::printf("first_frame,last_frame,first_time,last_time,first_time_utc,last_time_utc,peak,mean,region\n");
    for (const ACTIVITY_SEGMENT& s : segments) {
        const uint32_t t0 = scan.times[size_t(s.first)], t1 = scan.times[size_t(s.last)];
        std::printf("%lld,%lld,%s,%s,%s,%s,%s,%s,%s\n", s.first, s.last, CsvField(t0 ? LocalTime(t0) : "").c_str(),
                    CsvField(t1 ? LocalTime(t1) : "").c_str(), t0 ? UtcTime(t0).c_str() : "",
                    t1 ? UtcTime(t1).c_str() : "", Percent(s.peak).c_str(), Percent(s.mean).c_str(),
                    CsvField(RoiText(roi)).c_str());
    }
}

void FillJson(Json& j, const std::string& path, const ACTIVITY_SCAN_RUN& run,
              const std::vector<ACTIVITY_SEGMENT>& segments, const ACTIVITY_ROI& roi, bool perFrame)
{
    const ACTIVITY_SCAN& scan = run.scan;
    j["kind"] = run.end.opened ? Json(scan.avi ? "avi" : "export") : Json(nullptr);
    j["path"] = path;
    j["video_frames"] = scan.scores.size();
    j["region"] = roi.Empty() ? Json(nullptr) : Json{{"x", roi.x}, {"y", roi.y}, {"width", roi.width},
                                                     {"height", roi.height}};
    j["cached"] = run.fromCache;
    Json list = Json::array();
    for (const ACTIVITY_SEGMENT& s : segments) {
        const uint32_t t0 = scan.times[size_t(s.first)], t1 = scan.times[size_t(s.last)];
        list.push_back(Json{{"first_frame", s.first},
                            {"last_frame", s.last},
                            {"first_time", TimeJson(t0, false)},
                            {"last_time", TimeJson(t1, false)},
                            {"first_time_utc", TimeJson(t0, true)},
                            {"last_time_utc", TimeJson(t1, true)},
                            {"peak", s.peak / 100.0},
                            {"mean", s.mean / 100.0}});
    }
    j["segments"] = std::move(list);
    if (perFrame) {
        Json scores = Json::array();
        for (uint16_t s : scan.scores)
            scores.push_back(ScoreJson(s));
        j["scores"] = std::move(scores);
    }
    j["error"] = OrNull(WalkErrorText(run.end, false));
    j["warning"] = OrNull(WalkWarningText(run.end));
}

int ActivityClip(const std::string& path, const ACTIVITY_OPTIONS& o, Json* json)
{
    ACTIVITY_PARAMS params;
    ParseRoi(o.roi, &params.roi);  // checked when parsed
    ACTIVITY_SCAN_RUN run;
    ScanClipActivity(path, params, ThreadCount(o.threads), !o.noCache, &run);
    if (!run.cacheError.empty())
        CliMessage(path, "warning: the scan was not cached: " + run.cacheError);
    const int fps = run.scan.fps > 0 ? run.scan.fps : 25;
    SEGMENT_PARAMS sp;
    sp.threshold = uint16_t(std::lround(std::clamp(o.threshold, 0.01, 100.0) * 100));
    sp.minFrames = std::max(1L, std::lround(o.minLength * fps));
    sp.gapFrames = std::lround(o.gap * fps);
    const std::vector<ACTIVITY_SEGMENT> segments =
        run.end.opened ? FindSegments(run.scan.scores, sp) : std::vector<ACTIVITY_SEGMENT>{};
    if (json)
        FillJson(*json, path, run, segments, params.roi, o.perFrame);
    else if (run.end.opened && o.csv)
        PrintCsv(run.scan, segments, params.roi, o.perFrame);
    else if (run.end.opened)
        PrintText(run.scan, segments, params.roi, o.perFrame);
    if (run.end.opened)
        CliLine("activity: " + path + ": " + (run.fromCache ? std::string("from the cache") : run.counts) + ", " +
                std::to_string(segments.size()) + " segments");
    return FinishWalk(path, run.end, false);
}

}  // namespace

void AddActivityCommand(CLI::App& app)
{
    auto o = std::make_shared<ACTIVITY_OPTIONS>();
    CLI::App* cmd = AddClipSetCommand(
        app,
        {"activity", "the segments of activity: where in the clip the picture changes",
         "one JSON object per clip with its segments (and scores)",
         "  0  every clip was scanned (a clip ending inside a frame header is\n"
         "     read up to there, with a warning)\n"
         "  2  a clip could not be read, or is damaged\n",
         {"scanned", nullptr, "damaged or unreadable"}},
        [o](const std::string& path, Json* json) { return ActivityClip(path, *o, json); });
    cmd->add_option("--roi", o->roi, "only this region of the picture, in pixels")
        ->type_name("X,Y,W,H")
        ->check([](const std::string& text) {
            ACTIVITY_ROI r;
            return ParseRoi(text, &r) ? std::string() : std::string("--roi takes X,Y,W,H (W and H above 0, each at most 65536)");
        });
    cmd->add_option("--threshold", o->threshold, "percent of the region that must change to start a segment")
        ->check(CLI::Range(0.01, 100.0))
        ->capture_default_str()
        ->type_name("T");
    cmd->add_option("--min-length", o->minLength, "shorter segments are left out (seconds)")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str()
        ->type_name("S");
    cmd->add_option("--gap", o->gap, "quiet gaps up to this long join their segments (seconds)")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str()
        ->type_name("S");
    CLI::Option* csv = cmd->add_flag("--csv", o->csv, "comma-separated values: the segments, or with --per-frame the scores");
    if (CLI::Option* json = cmd->get_option_no_throw("--json"))
        csv->excludes(json);
    cmd->add_flag("--per-frame", o->perFrame, "every frame's score too");
    cmd->add_flag("--no-cache", o->noCache, "scan again, without reading or writing the cache");
    AddThreadsOption(cmd, &o->threads);
    cmd->footer(cmd->get_footer() +
                "\nA frame's score is the percent of the region's picture that changed against a\n"
                "slowly adapting background (noise and lighting drift do not count). A segment\n"
                "starts at a frame that reaches the threshold and lasts while scores stay at half\n"
                "of it or more. Frames are frame numbers (0-based video frames); times are the\n"
                "recording times in local time and UTC. Scans are kept in the user's cache folder\n"
                "(never beside the clip) and reused while the clip is the same file.\n");
}
