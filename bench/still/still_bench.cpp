// Speed of the JPEG encoder (scalar and best kernels) beside libjpeg-turbo
// compressing the same planar 4:2:0 picture (quality 99, accurate DCT), and
// of the still conversions beside libswscale.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_kernels.h"
#include "app/still/still_convert.h"
#include "app/still/still_convert_kernels.h"

namespace {

// A camera-like picture: smooth shapes with sensor noise.
struct Picture {
    int w, h;
    // Y takes w*h bytes; Cb and Cr take (w/2)*(h/2) each, so 704 x 576 gives 405504 + 101376 +
    // 101376 = 608256 bytes, which is w*h*3/2.
    std::vector<uint8_t> planes;  // Y, then Cb, then Cr
    Picture(int w_, int h_) : w(w_), h(h_), planes(static_cast<size_t>(w_) * h_ * 3 / 2)
    {
        // The fixed seed makes every benchmark and every run build the same bytes, so all encoders
        // compress identical input.
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0, 3);
        // Noise is added before clamping and truncating, so 257.4 becomes 255 and -1.2 becomes 0.
        auto px = [&](double v) { return static_cast<uint8_t>(std::clamp(v + noise(rng), 0.0, 255.0)); };
        // Luma before noise stays within 128 ± 90 (38 to 218), a smooth wave across and down the
        // picture.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                planes[static_cast<size_t>(r) * w + c] = px(128 + 90 * std::sin(c * 0.021) * std::cos(r * 0.017 + c * 0.004));
        // These offsets match the ones Source() hands out, so the encoder reads the chroma written
        // here.
        uint8_t* cb = planes.data() + static_cast<size_t>(w) * h;
        uint8_t* cr = cb + static_cast<size_t>(w / 2) * (h / 2);
        for (int r = 0; r < h / 2; ++r)
            for (int c = 0; c < w / 2; ++c) {
                // Cb varies only across columns and Cr only down rows, each within 128 ± 40.
                cb[static_cast<size_t>(r) * (w / 2) + c] = px(128 + 40 * std::sin(c * 0.03));
                cr[static_cast<size_t>(r) * (w / 2) + c] = px(128 + 40 * std::cos(r * 0.05));
            }
    }
    // The returned pointers point into planes, so they are valid only while this Picture lives.
    JPEG_SOURCE Source() const
    {
        JPEG_SOURCE s;
        s.width = static_cast<uint32_t>(w);
        s.height = static_cast<uint32_t>(h);
        s.y = planes.data();
        s.cb = s.y + static_cast<size_t>(w) * h;
        s.cr = s.cb + static_cast<size_t>(w / 2) * (h / 2);
        s.strideY = static_cast<uint32_t>(w);
        s.strideCb = s.strideCr = static_cast<uint32_t>(w / 2);
        return s;
    }
};

void EncodeOurs(benchmark::State& state, const JPEG_KERNELS* kernels)
{
    // The picture is built outside the timed loop, so its generation is not measured.
    const Picture pic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CJpegEncoder enc;
    enc.Init();
    std::vector<uint8_t> out(JPEG_OUTPUT_BUFFER_SIZE);
    // A null kernel set ends the benchmark with an error before any timing.
    if (!kernels) {
        state.SkipWithError("kernel set not available");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // n keeps only the last iteration's result, which is reported as the "bytes" counter.
        n = enc.Encode(out.data(), out.size(), pic.Source(), *kernels);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = n;
}

void BM_EncodeScalar(benchmark::State& state) { EncodeOurs(state, &JpegScalarKernels()); }
void BM_EncodeBest(benchmark::State& state) { EncodeOurs(state, &JpegBestKernels()); }

void BM_EncodeTurbo(benchmark::State& state)
{
    const Picture pic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const JPEG_SOURCE s = pic.Source();
    tjhandle tj = tjInitCompress();
    // tjBufSize gives the worst-case size for 4:2:0, so the compressor never needs to grow the
    // buffer.
    std::vector<uint8_t> out(tjBufSize(pic.w, pic.h, TJSAMP_420));
    const unsigned char* planes[3] = {s.y, s.cb, s.cr};
    const int strides[3] = {pic.w, pic.w / 2, pic.w / 2};
    unsigned long size = 0;
    for (auto _ : state) {
        unsigned char* dst = out.data();
        // With TJFLAG_NOREALLOC, size must hold the buffer's capacity on entry, and the call
        // overwrites it with the compressed size, so it is reset each iteration.
        size = out.size();
        // Quality 99 and the accurate DCT match the settings the comparison names.
        tjCompressFromYUVPlanes(tj, planes, pic.w, strides, pic.h, TJSAMP_420, &dst, &size, 99,
                                TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize(dst);
    }
    state.counters["bytes"] = static_cast<double>(size);
    tjDestroy(tj);
}

// Each benchmark runs at 704 x 576 and 1920 x 1080 and reports in microseconds.
#define SIZES ->Args({704, 576})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_EncodeScalar) SIZES;
BENCHMARK(BM_EncodeBest) SIZES;
BENCHMARK(BM_EncodeTurbo) SIZES;

std::vector<uint8_t> RandomBytes(size_t n)
{
    std::vector<uint8_t> v(n);
    // A fixed seed keeps the input identical across runs; each byte is the low 8 bits of a 32-bit
    // draw.
    std::mt19937 rng(9);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// One conversion through fn; srcBytes3 and dstBytes3 are bytes per three
// pixels (rounded up).
template <typename Fn>
void Convert(benchmark::State& state, Fn fn, int srcBytes3, int dstBytes3)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // YUY2 is 6 bytes per 3 pixels, so 1920 x 1080 gives 4147200 bytes; planar 4:2:0 needs 4.5,
    // rounded up to 5, so dst is slightly larger than needed.
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(w) * h * srcBytes3 / 3);
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h * dstBytes3 / 3);
    for (auto _ : state) {
        fn(src.data(), dst.data(), w, h);
        benchmark::DoNotOptimize(dst.data());
    }
}

void BM_Yuy2ToBgr24(benchmark::State& state) { Convert(state, Yuy2ToBgr24, 6, 9); }
void BM_Yuy2ToBgr24Scalar(benchmark::State& state) { Convert(state, Yuy2ToBgr24Scalar, 6, 9); }
void BM_Bgr24ToPlanar420(benchmark::State& state) { Convert(state, Bgr24ToPlanar420, 9, 5); }
void BM_Bgr24ToPlanar420Scalar(benchmark::State& state) { Convert(state, Bgr24ToPlanar420Scalar, 9, 5); }
#if defined(__x86_64__) || defined(__i386__)
// The SSSE3 kernels are built and registered only on x86 targets.
void BM_Yuy2ToBgr24Ssse3(benchmark::State& state) { Convert(state, Yuy2ToBgr24_SSSE3, 6, 9); }
void BM_Bgr24ToPlanar420Ssse3(benchmark::State& state) { Convert(state, Bgr24ToPlanar420_SSSE3, 9, 5); }
BENCHMARK(BM_Yuy2ToBgr24Ssse3) SIZES;
BENCHMARK(BM_Bgr24ToPlanar420Ssse3) SIZES;
#endif

// libswscale at the same size (no scaling), the fastest flags.
void SwsConvert(benchmark::State& state, AVPixelFormat from, AVPixelFormat to, int srcBpp2)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // srcBpp2 is bytes per two pixels: 4 for YUYV and 6 for BGR24.
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(w) * h * srcBpp2 / 2);
    // w*h*3 covers BGR24 output and is more than the 4:2:0 planes need.
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h * 3);
    // Equal source and destination sizes with SWS_POINT make this a pure format conversion.
    SwsContext* ctx = sws_getContext(w, h, from, w, h, to, SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* sp[4] = {src.data(), nullptr, nullptr, nullptr};
    const int ss[4] = {w * srcBpp2 / 2, 0, 0, 0};
    uint8_t* dp[4] = {dst.data(), nullptr, nullptr, nullptr};
    int ds[4] = {w * 3, 0, 0, 0};
    // Planar output uses the same three-plane layout as Picture, with luma stride w and chroma
    // stride w/2.
    if (to == AV_PIX_FMT_YUV420P) {
        dp[1] = dst.data() + static_cast<size_t>(w) * h;
        dp[2] = dp[1] + static_cast<size_t>(w / 2) * (h / 2);
        ds[0] = w;
        ds[1] = ds[2] = w / 2;
    }
    for (auto _ : state) {
        sws_scale(ctx, sp, ss, 0, h, dp, ds);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(ctx);
}

void BM_SwsYuyvToBgr24(benchmark::State& state) { SwsConvert(state, AV_PIX_FMT_YUYV422, AV_PIX_FMT_BGR24, 4); }
void BM_SwsBgr24ToYuv420p(benchmark::State& state) { SwsConvert(state, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, 6); }

// Registration order sets run order: each conversion's scalar, dispatched and libswscale runs sit
// together.
BENCHMARK(BM_Yuy2ToBgr24Scalar) SIZES;
BENCHMARK(BM_Yuy2ToBgr24) SIZES;
BENCHMARK(BM_SwsYuyvToBgr24) SIZES;
BENCHMARK(BM_Bgr24ToPlanar420Scalar) SIZES;
BENCHMARK(BM_Bgr24ToPlanar420) SIZES;
BENCHMARK(BM_SwsBgr24ToYuv420p) SIZES;

}  // namespace

BENCHMARK_MAIN();
