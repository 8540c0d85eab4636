// Speed of the view scaler: a D1 Yuy2 frame into 1920 x 1080 and 3840 x 2160
// panes, each kernel set, plain and adjusted, fitted and zoomed, beside
// libyuv (YUY2ToARGB, then ARGBScale box and bilinear) and libswscale
// (YUYV422 to BGRA, bicubic, one thread) on the same sizes.
#include <benchmark/benchmark.h>

#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>

#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "app/render/view_scaler.h"

namespace {

// The source is a 720 x 576 Yuy2 frame at 2 bytes per pixel, scaled into each pane size in kPanes.
constexpr int kW = 720, kH = 576;
const int kPanes[][2] = {{1920, 1080}, {3840, 2160}};

std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> v(size_t(kW) * kH * 2);
    // The fixed seed gives every benchmark the same random picture bytes, so all scalers work on
    // identical content.
    std::mt19937 rng(3);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

void Ours(benchmark::State& state, const VIEW_KERNEL_SET* k, VIEW_SETTINGS view, int pw, int ph)
{
    const std::vector<uint8_t> pic = Frame();
    std::vector<uint8_t> pane(size_t(pw) * ph * 4);
    CViewScaler scaler;
    scaler.SetKernels(k);
    for (auto _ : state) {
        scaler.Draw(view, {0, 0, kW, kH}, pic.data(), kW, kH, pane.data(), pw * 4, pw, ph, {0, 0, pw, ph});
        // ClobberMemory makes the pane writes count as observed, so the compiler cannot drop the
        // Draw call.
        benchmark::ClobberMemory();
    }
}

void Libyuv(benchmark::State& state, libyuv::FilterMode mode, int pw, int ph)
{
    const std::vector<uint8_t> pic = Frame();
    std::vector<uint8_t> argb(size_t(kW) * kH * 4), pane(size_t(pw) * ph * 4);
    for (auto _ : state) {
        // The ARGB conversion runs inside the timed loop, so the libyuv time includes the
        // conversion as well as the scale.
        libyuv::YUY2ToARGB(pic.data(), kW * 2, argb.data(), kW * 4, kW, kH);
        libyuv::ARGBScale(argb.data(), kW * 4, kW, kH, pane.data(), pw * 4, pw, ph, mode);
        benchmark::ClobberMemory();
    }
}

void Swscale(benchmark::State& state, int pw, int ph)
{
    const std::vector<uint8_t> pic = Frame();
    std::vector<uint8_t> pane(size_t(pw) * ph * 4);
    // A default context runs on one thread; it converts and scales in one call to 4-byte BGRA, and
    // the benchmark is marked skipped if creation fails.
    SwsContext* ctx = sws_getContext(kW, kH, AV_PIX_FMT_YUYV422, pw, ph, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    if (!ctx) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    const uint8_t* src[4] = {pic.data()};
    const int srcStride[4] = {kW * 2};
    uint8_t* dst[4] = {pane.data()};
    const int dstStride[4] = {pw * 4};
    for (auto _ : state) {
        sws_scale(ctx, src, srcStride, 0, kH, dst, dstStride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
}

void RegisterAll()
{
    int count = 0;
    const VIEW_KERNEL_SET* const* sets = SupportedViewKernelSets(&count);
    VIEW_SETTINGS fill, adjusted, zoomed;
    // fill keeps default settings; adjusted adds picture adjustment values and forces Fill aspect;
    // zoomed uses True aspect with the values named zoom8 in the benchmark names.
    adjusted.adjust = {20, 130, 120, 140, DisplayDeinterlace::None};
    adjusted.state.mode = AspectMode::Fill;
    zoomed.state = {AspectMode::True, 8.0, 0.1, 0.1};
    for (const auto& p : kPanes) {
        const int pw = p[0], ph = p[1];
        const std::string dims = "720x576-" + std::to_string(pw) + "x" + std::to_string(ph);
        // Each pane gets three runs per supported kernel set plus three reference runs; with two
        // kernel sets and two panes that is 2 * (3 * 2 + 3) = 18 benchmarks.
        for (int s = 0; s < count; ++s) {
            const std::string isa = sets[s]->isa;
            benchmark::RegisterBenchmark(("View/" + dims + "/fill/" + isa).c_str(), Ours, sets[s], fill, pw, ph);
            benchmark::RegisterBenchmark(("View/" + dims + "/fill+adjust/" + isa).c_str(), Ours, sets[s], adjusted,
                                         pw, ph);
            benchmark::RegisterBenchmark(("View/" + dims + "/zoom8/" + isa).c_str(), Ours, sets[s], zoomed, pw, ph);
        }
        benchmark::RegisterBenchmark(("View/" + dims + "/libyuv-bilinear").c_str(), Libyuv, libyuv::kFilterBilinear,
                                     pw, ph);
        benchmark::RegisterBenchmark(("View/" + dims + "/libyuv-box").c_str(), Libyuv, libyuv::kFilterBox, pw, ph);
        benchmark::RegisterBenchmark(("View/" + dims + "/swscale-bicubic").c_str(), Swscale, pw, ph);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Registration happens at run time because the list of kernel sets is only known then; it
    // comes before Initialize so filter flags apply to these names.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
