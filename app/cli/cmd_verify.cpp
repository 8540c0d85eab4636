// quorvex-cli verify: checks every video frame that carries a check value
// (key frames by MD5, delta frames by CRC-16; AVI clips: digests and CRCs),
// as playback does with the check switched on.
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/clip_set.h"
#include "app/cli/commands.h"
#include "app/cli/progress_line.h"
#include "app/cli/thread_option.h"
#include "app/cli/verify_manifest.h"
#include "app/cli/verify_report.h"
#include "app/cache/file_identity.h"
#include "app/export/verify_html_report.h"
#include "app/walk/frame_checks.h"

namespace {

// One clip's checks (export or AVI) as verify reports them.
int VerifyClip(const std::string& path, Json* json, int threads)
{
    FRAME_CHECK_OPTIONS options;
    options.threads = threads;
    CLIP_FRAME_CHECKS c;
    CheckClipFrames(path, options, &c);
    std::vector<VERIFY_RESULT::FAILURE> failures = std::move(c.failures);
    const VERIFY_RESULT r = c.avi ? VERIFY_RESULT{"avi", "checked_digest", "checked_crc", "digests", "CRCs", c.first,
                                                  c.second, c.unchecked, std::move(failures), std::move(c.end)}
                                  : VERIFY_RESULT{"export", "checked_key", "checked_delta", "key frames",
                                                  "delta frames", c.first, c.second, c.unchecked, std::move(failures),
                                                  std::move(c.end)};
    return ReportVerify(path, json, r);
}

// --report: one clip's report; the clip's exit code as verify's.
int VerifyToReport(const std::string& path, const std::string& report, int nth)
{
    if (nth > 1) {
        std::fprintf(stderr, "quorvex-cli: %s: --report takes one clip\n", path.c_str());
        return 2;
    }
    return WriteVerifyHtmlReport(path, report);
}

// --manifest: a clip the manifest holds for the same file is skipped with
// its recorded result; any other is verified and its line appended.
struct MANIFEST_RUN {
    std::string path;
    CVerifyManifest manifest;
    bool failed = false;
};

int VerifyWithManifest(MANIFEST_RUN& m, const std::string& clip, Json* json,
                       const std::function<int(Json*)>& verify)
{
    std::string error;
    if (!m.manifest.IsOpen() && !m.failed && !m.manifest.Open(m.path, &error)) {
        CliMessage("", error);
        m.failed = true;
    }
    if (m.failed)
        return 2;
    FILE_IDENTITY id;
    if (!ReadFileIdentity(clip, &id, &error))
        return verify(json);  // unreadable: verify says why; no line
    if (const Json* line = m.manifest.Find(clip, id)) {
        CliMessage(clip, "in the manifest already, skipped");
        if (json && line->contains("verify"))
            *json = (*line)["verify"];
        return line->value("code", 2);
    }
    Json record;
    SetVerifyRecord(&record);
    const int code = verify(json);
    SetVerifyRecord(nullptr);
    if (!record.is_null() && !m.manifest.Append(clip, id, code, record)) {
        CliMessage(m.path, "cannot write the manifest");
        return 2;
    }
    return code;
}

}  // namespace

void AddVerifyCommand(CLI::App& app)
{
    auto threads = std::make_shared<int>(0);
    auto report = std::make_shared<std::string>();
    auto reported = std::make_shared<int>(0);
    auto manifest = std::make_shared<MANIFEST_RUN>();
    CLI::App* cmd = AddClipSetCommand(app,
                      {"verify", "check every frame's MD5/CRC watermark, as playback does with the check on",
                       "one JSON object per clip: counts, failed frames, error",
                       "  0  every checked frame of every clip passed\n"
                       "  1  some frames failed their check\n"
                       "  2  a clip could not be read, is damaged, or ends inside a frame header\n",
                       {"passed", "with failed frames", "unreadable or damaged"}},
                      [threads, report, reported, manifest](const std::string& path, Json* json) {
                          if (!report->empty())
                              return VerifyToReport(path, *report, ++*reported);
                          const int n = ThreadCount(*threads);
                          auto verify = [&](Json* j) { return VerifyClip(path, j, n); };
                          if (!manifest->path.empty())
                              return VerifyWithManifest(*manifest, path, json, verify);
                          return verify(json);
                      });
    AddThreadsOption(cmd, threads.get());
    cmd->add_option("--report", *report,
                    "also write a self-contained report of one clip: HTML, or PDF for a name ending in .pdf")
        ->type_name("FILE.html|FILE.pdf");
    cmd->add_option("--manifest", manifest->path,
                    "append one JSON line per clip as it finishes; clips already there for the same file "
                    "(size, time, edge hash) are skipped, so a stopped run resumes")
        ->type_name("FILE.jsonl")
        ->excludes("--report");
}
