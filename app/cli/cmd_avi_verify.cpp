// quorvex-cli verify on an AVI clip: every frame chunk that carries a digest
// or a CRC is checked as the AVI step does with the check on; failures are
// listed by 0-based video frame index.
#include <string>
#include <vector>

#include "app/cli/avi_commands.h"
#include "app/cli/verify_report.h"
#include "app/clipfiles/avi_frame.h"
#include "app/walk/avi_clip_walk.h"

int VerifyAvi(const std::string& path, Json* json)
{
    int64_t checkedDigest = 0, checkedCrc = 0, unchecked = 0;
    std::vector<VERIFY_RESULT::FAILURE> failures;
    CAviClipWalker walker;
    walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        AVI_PREPARED_FRAME frame;
        const AviFramePrep prep =
            PrepareAviFrame(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), true, &frame);
        if (prep == AviFramePrep::NoPicture || frame.parsed.check == AviCheck::None) {
            ++unchecked;
            return;
        }
        (frame.parsed.check == AviCheck::Md5 ? checkedDigest : checkedCrc) += 1;
        if (prep == AviFramePrep::CheckFailed)
            failures.push_back({f.index, -1});
    });

    VERIFY_RESULT r{"avi", "checked_digest", "checked_crc", "digests", "CRCs",
                    checkedDigest, checkedCrc, unchecked, std::move(failures), walker.End()};
    return ReportVerify(path, json, r);
}
