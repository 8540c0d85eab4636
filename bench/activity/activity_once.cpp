// One pass over a clip for timing the whole process from outside: the
// activity scan (no cache), or the same walk decoding alone, on N threads.
// Usage: bench_activity_once scan|decode CLIP [THREADS]
// Prints the pictures and, for the scan, a sum of the scores (so that two
// builds can be seen to score alike).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cli/activity_scan.h"
#include "app/cli/picture_walk.h"

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "scan") != 0 && std::strcmp(argv[1], "decode") != 0)) {
        std::fprintf(stderr, "usage: bench_activity_once scan|decode CLIP [THREADS]\n");
        return 2;
    }
    const std::string clip = argv[2];
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    if (std::strcmp(argv[1], "decode") == 0) {
        CPictureWalker walker(PictureFormat::Planar420);
        const WALK_END end = walker.RunParallel(
            clip, threads, [](const WALK_PICTURE&, const CFrameDecodeLoop&, int) { return PICTURE_WORK{}; },
            [](const WALK_PICTURE&, PICTURE_WORK&) { return true; });
        std::printf("%lld pictures\n", walker.Counts().pictures);
        return end.opened ? 0 : 1;
    }
    ACTIVITY_SCAN_RUN run;
    ScanClipActivity(clip, ACTIVITY_PARAMS{}, threads, false, &run);
    unsigned long long sum = 0;
    for (const uint16_t s : run.scan.scores)
        sum = sum * 31 + s;
    std::printf("%zu frames, scores %llx\n", run.scan.scores.size(), sum);
    return run.end.opened ? 0 : 1;
}
