// quorvex-cli verify: checks every video frame that carries a check value
// (key frames by MD5, delta frames by CRC-16), as playback does with the
// check switched on (AVI clips: cmd_avi_verify.cpp).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/avi_commands.h"
#include "app/cli/clip_set.h"
#include "app/cli/commands.h"
#include "app/cli/thread_option.h"
#include "app/cli/verify_report.h"
#include "app/cli/work_pool.h"
#include "app/clipfiles/integrity.h"
#include "app/export/verify_html_report.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"

namespace {

// The counts of one clip's checks; failures by frame number (the order the
// video records are read in) with their record index.
struct VERIFY_COUNTS {
    std::atomic<int64_t> key{0}, delta{0}, unchecked{0};
    std::mutex lock;
    std::vector<std::pair<uint64_t, uint32_t>> failures;  // (frame number, record index)

    void Count(const FRAME_RECORD& r, const CExportReader& reader, uint64_t order)
    {
        const FrameCheck c = CheckExportFrame(r.header, r.payload, r.payloadLength, r.checkBlock, r.checkValue,
                                              reader.KeyCheckBlockSize(), reader.FormatVersion());
        if (c == FrameCheck::Unchecked) {
            ++unchecked;
            return;
        }
        ++(r.header.kind == FRAME_KEY ? key : delta);
        if (c == FrameCheck::Fail) {
            std::lock_guard<std::mutex> lk(lock);
            failures.emplace_back(order, r.recordIndex);
        }
    }
};

struct VERIFY_ITEM {
    uint64_t order = 0;
    WALK_RECORD record;
};

int VerifyExport(const std::string& path, Json* json, int threads)
{
    VERIFY_COUNTS counts;
    CClipWalker walker;
    if (threads <= 1) {
        uint64_t order = 0;
        walker.Run(path, [&](const FRAME_RECORD& r) { counts.Count(r, walker.Reader(), order++); }, {});
    } else {
        // The walker reads on this thread; the checks run on the pool. The
        // reader hands over 64 records at a time: room for a whole batch
        // keeps the pool busy while the next one is read, and bounds the
        // frames in flight to about two batches.
        CWorkPool<VERIFY_ITEM> pool(threads, 64 + 4 * size_t(threads), [&](VERIFY_ITEM& item, int) {
            counts.Count(item.record.rec, walker.Reader(), item.order);
            walker.Recycle(std::move(item.record.block));
        });
        uint64_t order = 0;
        walker.RunTaking(path, [&](WALK_RECORD&& r) { pool.Submit({order++, std::move(r)}); });
        pool.Finish();
    }
    std::sort(counts.failures.begin(), counts.failures.end());
    std::vector<VERIFY_RESULT::FAILURE> failures;
    for (const auto& f : counts.failures)
        failures.push_back({uint32_t(f.first), int64_t(f.second)});

    VERIFY_RESULT r{"export", "checked_key", "checked_delta", "key frames", "delta frames",
                    counts.key, counts.delta, counts.unchecked, std::move(failures), walker.End()};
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

}  // namespace

void AddVerifyCommand(CLI::App& app)
{
    auto threads = std::make_shared<int>(0);
    auto report = std::make_shared<std::string>();
    auto reported = std::make_shared<int>(0);
    CLI::App* cmd = AddClipSetCommand(app,
                      {"verify", "check every frame's MD5/CRC watermark, as playback does with the check on",
                       "one JSON object per clip: counts, failed frames, error",
                       "  0  every checked frame of every clip passed\n"
                       "  1  some frames failed their check\n"
                       "  2  a clip could not be read, is damaged, or ends inside a frame header\n",
                       {"passed", "with failed frames", "unreadable or damaged"}},
                      [threads, report, reported](const std::string& path, Json* json) {
                          if (!report->empty())
                              return VerifyToReport(path, *report, ++*reported);
                          const int n = ThreadCount(*threads);
                          return IsAviClip(path) ? VerifyAvi(path, json) : VerifyExport(path, json, n);
                      });
    AddThreadsOption(cmd, threads.get());
    cmd->add_option("--report", *report,
                    "also write a self-contained report of one clip: HTML, or PDF for a name ending in .pdf")
        ->type_name("FILE.html|FILE.pdf");
}
