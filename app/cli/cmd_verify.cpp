// quorvex-cli verify: checks every video frame that carries a check value
// (key frames by MD5, delta frames by CRC-16), as playback does with the
// check switched on (AVI clips: cmd_avi_verify.cpp).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/clip_set.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/cli/verify_html_report.h"
#include "app/cli/verify_report.h"
#include "app/clipfiles/integrity.h"

namespace {

int VerifyExport(const std::string& path, Json* json)
{
    int64_t checkedKey = 0, checkedDelta = 0, unchecked = 0;
    std::vector<uint32_t> failures;
    CClipWalker walker;
    walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            const FrameCheck c =
                CheckExportFrame(r.header, r.payload, r.payloadLength, r.checkBlock, r.checkValue,
                                 walker.Reader().KeyCheckBlockSize(), walker.Reader().FormatVersion());
            if (c == FrameCheck::Unchecked) {
                ++unchecked;
                return;
            }
            (r.header.kind == FRAME_KEY ? checkedKey : checkedDelta) += 1;
            if (c == FrameCheck::Fail)
                failures.push_back(r.recordIndex);
        },
        {});

    VERIFY_RESULT r{"export", "checked_key", "checked_delta", "key frames", "delta frames",
                    checkedKey, checkedDelta, unchecked, "record", std::move(failures), walker.End()};
    return ReportVerify(path, json, r);
}

// --report: one export clip's report; the clip's exit code as verify's.
int VerifyToReport(const std::string& path, const std::string& report, int nth)
{
    if (nth > 1) {
        std::fprintf(stderr, "quorvex-cli: %s: --report takes one clip\n", path.c_str());
        return 2;
    }
    if (IsAviClip(path)) {
        std::fprintf(stderr, "quorvex-cli: %s: reports are made for export clips only\n", path.c_str());
        return 2;
    }
    return WriteVerifyHtmlReport(path, report);
}

}  // namespace

void AddVerifyCommand(CLI::App& app)
{
    auto report = std::make_shared<std::string>();
    auto reported = std::make_shared<int>(0);
    CLI::App* cmd = AddClipSetCommand(app,
                      {"verify", "check every frame's MD5/CRC watermark, as playback does with the check on",
                       "one JSON object per clip: counts, failed frames, error",
                       "  0  every checked frame of every clip passed\n"
                       "  1  some frames failed their check\n"
                       "  2  a clip could not be read, is damaged, or ends inside a frame header\n",
                       {"passed", "with failed frames", "unreadable or damaged"}},
                      [report, reported](const std::string& path, Json* json) {
                          if (!report->empty())
                              return VerifyToReport(path, *report, ++*reported);
                          return IsAviClip(path) ? VerifyAvi(path, json) : VerifyExport(path, json);
                      });
    cmd->add_option("--report", *report,
                    "also write a self-contained report of one export clip: HTML, or PDF for a name ending in .pdf")
        ->type_name("FILE.html|FILE.pdf");
}
