// The activity scan's cost: D1 H.264 export clips (the known-activity
// scene and the test pattern, 20 s each) scanned on the group pool beside
// the same walk decoding only, at 1 and 4 threads; and the measure per
// frame (box-filtered luma, the adaptive background) beside libyuv's box
// downscale to the same size with a plain sum of absolute differences
// against the previous frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <libyuv/scale.h>

#include "app/activity/activity_model.h"
#include "app/activity/luma_reduce.h"
#include "app/cli/activity_scan.h"
#include "app/cli/picture_walk.h"
#include "tools/clipwriter/activity_scene.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

constexpr int kWidth = 704, kHeight = 576, kFrames = 500;

ACTIVITY_SCENE Scene()
{
    ACTIVITY_SCENE s;
    s.noise = 4, s.light = 16;
    s.objects = {{40, 120, 0, 200, 80, 120, 6, 0}, {150, 230, 500, 40, 64, 64, -2, 4}};
    return s;
}

// The clip: 0 the known-activity scene, 1 the test pattern (more texture
// and motion, a dearer decode) or QV_ACTIVITY_BENCH_CLIP. Written once,
// before any timing.
std::string MakeClip(int which);

// QV_ACTIVITY_BENCH_CLIP names a clip of one's own in place of the pattern.
const std::string& ClipPath(int which)
{
    static const char* own = std::getenv("QV_ACTIVITY_BENCH_CLIP");
    static const std::string paths[2] = {MakeClip(0), own && *own ? std::string(own) : MakeClip(1)};
    return paths[which];
}

std::string MakeClip(int which)
{
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("qv_activity_bench_" + std::to_string(::getpid()) + "_" + std::to_string(which) + ".exp"))
                              .string();
    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = kWidth, o.height = kHeight, o.frames = kFrames;
    o.audio = false;
    if (which == 0)
        o.source = ScenePictureSource(Scene());
    CLIP_RESULT r;
    if (!MakeExportClip(p, o, &r)) {
        std::fprintf(stderr, "cannot write the clip: %s\n", r.error.c_str());
        std::exit(1);
    }
    return p;
}

void DecodeAlone(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const std::string& clip = ClipPath(int(state.range(1)));
    long long pictures = 0;
    for (auto _ : state) {
        CPictureWalker walker(PictureFormat::Planar420);
        walker.RunParallel(
            clip, threads, [](const WALK_PICTURE&, const CFrameDecodeLoop&, int) { return PICTURE_WORK{}; },
            [](const WALK_PICTURE&, PICTURE_WORK&) { return true; });
        pictures += walker.Counts().pictures;
        state.SetLabel(walker.FellBack() ? "fell back to one thread" : "groups");
    }
    state.SetItemsProcessed(pictures);
}

void Scan(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const std::string& clip = ClipPath(int(state.range(1)));
    long long pictures = 0;
    for (auto _ : state) {
        ACTIVITY_SCAN_RUN run;
        ScanClipActivity(clip, ACTIVITY_PARAMS{}, threads, false, &run);
        pictures += (long long)run.scan.scores.size();
    }
    state.SetItemsProcessed(pictures);
}

// The clip's luma planes, drawn (not decoded) for the measure alone.
const std::vector<std::vector<uint8_t>>& Lumas()
{
    static const std::vector<std::vector<uint8_t>> planes = [] {
        std::vector<std::vector<uint8_t>> out;
        const ACTIVITY_SCENE s = Scene();
        PlanarPicture pic;
        for (int n = 30; n < 60; ++n) {
            DrawScenePicture(s, pic, kWidth, kHeight, n);
            out.emplace_back(pic.Y(), pic.Y() + size_t(kWidth) * kHeight);
        }
        return out;
    }();
    return planes;
}

void Measure(benchmark::State& state)
{
    const auto& planes = Lumas();
    CActivityModel model(ACTIVITY_PARAMS{});
    REDUCED_LUMA r;
    size_t i = 0;
    for (auto _ : state) {
        ReduceLuma(planes[i % planes.size()].data(), kWidth, kWidth, kHeight, &r);
        benchmark::DoNotOptimize(model.Feed(r));
        ++i;
    }
    state.SetItemsProcessed(int64_t(i));
    state.SetLabel(ActiveCellMeansName());
}

void ReduceOnly(benchmark::State& state)
{
    const auto& planes = Lumas();
    REDUCED_LUMA r;
    size_t i = 0;
    for (auto _ : state) {
        ReduceLuma(planes[i % planes.size()].data(), kWidth, kWidth, kHeight, &r);
        benchmark::DoNotOptimize(r.cells.data());
        ++i;
    }
    state.SetItemsProcessed(int64_t(i));
    state.SetLabel(ActiveCellMeansName());
}

void FeedOnly(benchmark::State& state)
{
    const auto& planes = Lumas();
    std::vector<REDUCED_LUMA> reduced(planes.size());
    for (size_t k = 0; k < planes.size(); ++k)
        ReduceLuma(planes[k].data(), kWidth, kWidth, kHeight, &reduced[k]);
    CActivityModel model(ACTIVITY_PARAMS{});
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.Feed(reduced[i % reduced.size()]));
        ++i;
    }
    state.SetItemsProcessed(int64_t(i));
}

void LibyuvSad(benchmark::State& state)
{
    const auto& planes = Lumas();
    const int w = kWidth / 8, h = kHeight / 8;
    std::vector<uint8_t> cur(size_t(w) * h), prev(size_t(w) * h);
    size_t i = 0;
    for (auto _ : state) {
        libyuv::ScalePlane(planes[i % planes.size()].data(), kWidth, kWidth, kHeight, cur.data(), w, w, h,
                           libyuv::kFilterBox);
        uint32_t sad = 0;
        for (size_t k = 0; k < cur.size(); ++k)
            sad += uint32_t(std::abs(int(cur[k]) - int(prev[k])));
        benchmark::DoNotOptimize(sad);
        cur.swap(prev);
        ++i;
    }
    state.SetItemsProcessed(int64_t(i));
}

}  // namespace

// Args: threads, clip (0 scene, 1 pattern).
BENCHMARK(DecodeAlone)->ArgsProduct({{1, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Scan)->ArgsProduct({{1, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Measure)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReduceOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(FeedOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibyuvSad)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    ClipPath(0);  // written before any timing
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(ClipPath(0));
    const char* own = std::getenv("QV_ACTIVITY_BENCH_CLIP");
    if (!own || !*own)
        std::filesystem::remove(ClipPath(1));
    return 0;
}
