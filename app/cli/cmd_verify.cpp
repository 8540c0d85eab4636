// quorvex-cli verify: checks every video frame that carries a check value
// (key frames by MD5, delta frames by CRC-16), as playback does with the
// check switched on (AVI clips: cmd_avi_verify.cpp).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/cli/verify_html_report.h"
#include "app/cli/verify_report.h"
#include "app/clipfiles/integrity.h"

int RunVerify(int argc, char** argv)
{
    std::string path;
    std::string reportPath;
    bool json = false;
    bool extra = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc)
            reportPath = argv[++i];
        else if (path.empty())
            path = argv[i];
        else
            extra = true;
    }
    if (path.empty() || extra) {
        std::fprintf(stderr, "usage: quorvex-cli verify CLIP [--json] [--report FILE.html|FILE.pdf]\n");
        return 2;
    }
    if (!reportPath.empty()) {
        if (IsAviClip(path)) {
            std::fprintf(stderr, "quorvex-cli: %s: reports are made for export clips only\n", path.c_str());
            return 2;
        }
        return WriteVerifyHtmlReport(path, reportPath);
    }
    if (IsAviClip(path))
        return RunAviVerify(path, json);

    int64_t checkedKey = 0, checkedDelta = 0, unchecked = 0;
    std::vector<uint32_t> failures;
    CClipWalker walker;
    int keyBlock = 0, version = 0;
    const bool complete = walker.Run(
        path,
        [&](const FRAME_RECORD& r) {
            keyBlock = walker.Reader().KeyCheckBlockSize();
            version = walker.Reader().FormatVersion();
            const FrameCheck c = CheckExportFrame(r.header, r.payload, r.payloadLength,
                                                  r.checkBlock, r.checkValue, keyBlock, version);
            if (c == FrameCheck::Unchecked) {
                ++unchecked;
                return;
            }
            (r.header.kind == FRAME_KEY ? checkedKey : checkedDelta) += 1;
            if (c == FrameCheck::Fail)
                failures.push_back(r.recordIndex);
        },
        {});

    VERIFY_RESULT r{nullptr, "checked_key", "checked_delta", "key frames", "delta frames",
                    checkedKey, checkedDelta, unchecked, "record", std::move(failures),
                    walker.Opened(), complete, walker.Error()};
    return ReportVerify(path, json, r);
}
