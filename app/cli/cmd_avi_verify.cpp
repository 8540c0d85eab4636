// quorvex-cli verify on an AVI clip: every frame chunk that carries a digest
// or a CRC is checked as the AVI step does with the check on; failures are
// listed by 0-based video frame index.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/avi_clip_walk.h"
#include "app/cli/avi_commands.h"
#include "app/cli/json_writer.h"
#include "app/clipfiles/avi_frame.h"

int RunAviVerify(const std::string& path, bool json)
{
    int64_t checkedDigest = 0, checkedCrc = 0, unchecked = 0;
    std::vector<uint32_t> failures;
    CAviClipWalker walker;
    const bool complete = walker.Run(path, [&](const AVI_WALK_FRAME& f) {
        AVI_PREPARED_FRAME frame;
        const AviFramePrep prep =
            PrepareAviFrame(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize(), true, &frame);
        if (prep == AviFramePrep::NoPicture || frame.parsed.check == AviCheck::None) {
            ++unchecked;
            return;
        }
        (frame.parsed.check == AviCheck::Md5 ? checkedDigest : checkedCrc) += 1;
        if (prep == AviFramePrep::CheckFailed)
            failures.push_back(f.index);
    });

    if (json) {
        JsonWriter j;
        j.Field("kind", std::string("avi"))
            .Field("checked_digest", checkedDigest)
            .Field("checked_crc", checkedCrc)
            .Field("unchecked", unchecked);
        j.Key("failures").IntArray(failures);
        j.Key("error");
        if (complete)
            j.Null();
        else
            j.String(walker.Error());
        std::fputs(j.Finish().c_str(), stdout);
    } else if (walker.Opened()) {
        std::printf("checked %lld digests and %lld CRCs; %lld unchecked; %zu failed\n",
                    (long long)checkedDigest, (long long)checkedCrc, (long long)unchecked,
                    failures.size());
        for (const uint32_t index : failures)
            std::printf("failed frame %u\n", index);
    }

    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(),
                     walker.Opened() ? walker.Error().c_str()
                                     : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    if (!failures.empty()) {
        std::fprintf(stderr, "quorvex-cli: %s: %zu frames failed their check\n", path.c_str(),
                     failures.size());
        return 1;
    }
    std::fprintf(stderr, "quorvex-cli: %s: every checked frame passed\n", path.c_str());
    return 0;
}
