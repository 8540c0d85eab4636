// Speed of the conversion kernels at the picture sizes the decoders meet:
// each variant of this CPU beside the scalar reference, libyuv, libswscale
// (single thread, no scaling) and memcpy of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "app/video/kernels/kernel_table.h"

namespace {

struct PICTURE_420 {
    int width, height;
    std::vector<uint8_t> y, u, v;
    PICTURE_420(int w, int h) : width(w), height(h), y(w * h), u(w / 2 * h / 2), v(w / 2 * h / 2) {
        std::mt19937 rng(7);
        for (auto* plane : {&y, &u, &v})
            for (auto& b : *plane)
                b = static_cast<uint8_t>(rng());
    }
};

const int kSizes[][2] = {{704, 576}, {1920, 1080}, {2048, 1536}};

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void Conversion(benchmark::State& state, ConvertKernel fn, int w, int h, int bpp) {
    PICTURE_420 pic(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
    for (auto _ : state) {
        fn(out.data(), w * bpp, pic.y.data(), pic.u.data(), pic.v.data(), w, w / 2, w, h);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}

void LibyuvYuy2(benchmark::State& state, int w, int h) {
    PICTURE_420 pic(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
    for (auto _ : state) {
        libyuv::I420ToYUY2(pic.y.data(), w, pic.u.data(), w / 2, pic.v.data(), w / 2, out.data(), w * 2, w, h);
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}

void LibyuvRgb24(benchmark::State& state, int w, int h) {
    PICTURE_420 pic(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    for (auto _ : state) {
        libyuv::I420ToRGB24(pic.y.data(), w, pic.u.data(), w / 2, pic.v.data(), w / 2, out.data(), w * 3, w, h);
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}

void Swscale(benchmark::State& state, AVPixelFormat format, int w, int h, int bpp) {
    PICTURE_420 pic(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
    SwsContext* ctx = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, format, SWS_POINT, nullptr, nullptr, nullptr);
    if (!ctx) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    const uint8_t* src[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int srcStride[3] = {w, w / 2, w / 2};
    uint8_t* dst[1] = {out.data()};
    const int dstStride[1] = {w * bpp};
    for (auto _ : state) {
        sws_scale(ctx, src, srcStride, 0, h, dst, dstStride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
    SetBytes(state, out.size());
}

void Memcpy(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void Bands(benchmark::State& state, BandsKernel fn) {
    const int w = 704, rows = 576;
    PICTURE_420 low(w / 2, rows * 2), high(w / 2, rows * 2);  // only the first w/2*rows bytes used
    std::vector<uint8_t> out(static_cast<size_t>(w) * rows);
    for (auto _ : state) {
        fn(out.data(), low.y.data(), high.y.data(), w, rows, w);
        benchmark::ClobberMemory();
    }
    SetBytes(state, out.size());
}

void Median(benchmark::State& state, MedianKernel fn) {
    const int w = 704, h = 576;
    PICTURE_420 pic(w, h);
    for (auto _ : state) {
        fn(pic.y.data(), w, w, h);
        benchmark::ClobberMemory();
    }
    SetBytes(state, pic.y.size());
}

// smooth: gentle gradients with small block offsets, as decoded video
// mostly is (most edges take the flat mode); else block steps with noise,
// which mixes both modes within most edges.
void Deblock(benchmark::State& state, DeblockKernel fn, bool smooth) {
    const int w = 704, h = 576;
    PICTURE_420 pic(w, h);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.y[y * w + x] = static_cast<uint8_t>(
                smooth ? (x + 2 * y) / 8 + ((x / 8) * 3 + (y / 8)) % 3 + (rng() % 16 == 0)
                       : ((x / 8) * 7 + (y / 8) * 13) % 200 + rng() % 3);
    for (size_t i = 0; i < pic.u.size(); ++i)
        pic.u[i] = pic.v[i] = static_cast<uint8_t>(120 + (i / 8) % 9 + rng() % 2);
    std::vector<uint8_t> quants(w / 16 * (h / 16));
    for (auto& q : quants)
        q = static_cast<uint8_t>(4 + rng() % 12);
    const PICTURE_420 original = pic;
    for (auto _ : state) {
        state.PauseTiming();
        pic = original;
        state.ResumeTiming();
        fn(pic.y.data(), pic.u.data(), pic.v.data(), w, h, quants.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, pic.y.size() * 3 / 2);
}

template <typename Fn>
void ForEachVariant(Fn VIDEO_KERNEL_SET::*member, const std::function<void(const char*, Fn)>& add) {
    int count = 0;
    const VIDEO_KERNEL_SET* const* sets = SupportedKernelSets(&count);
    for (int i = 0; i < count; ++i)
        if (sets[i]->*member)
            add(sets[i]->isa, sets[i]->*member);
}

void RegisterAll() {
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        const std::string dims = std::to_string(w) + "x" + std::to_string(h);
        ForEachVariant<ConvertKernel>(&VIDEO_KERNEL_SET::convertToYuy2, [&](const char* isa, ConvertKernel fn) {
            benchmark::RegisterBenchmark(("Yuy2/" + dims + "/" + isa).c_str(), Conversion, fn, w, h, 2);
        });
        benchmark::RegisterBenchmark(("Yuy2/" + dims + "/libyuv").c_str(), LibyuvYuy2, w, h);
        benchmark::RegisterBenchmark(("Yuy2/" + dims + "/swscale").c_str(), Swscale, AV_PIX_FMT_YUYV422, w, h, 2);
        benchmark::RegisterBenchmark(("Yuy2/" + dims + "/memcpy").c_str(), Memcpy, static_cast<size_t>(w) * h * 2);
        ForEachVariant<ConvertKernel>(&VIDEO_KERNEL_SET::convertToBgr24, [&](const char* isa, ConvertKernel fn) {
            benchmark::RegisterBenchmark(("Bgr24/" + dims + "/" + isa).c_str(), Conversion, fn, w, h, 3);
        });
        benchmark::RegisterBenchmark(("Bgr24/" + dims + "/libyuv").c_str(), LibyuvRgb24, w, h);
        benchmark::RegisterBenchmark(("Bgr24/" + dims + "/swscale").c_str(), Swscale, AV_PIX_FMT_BGR24, w, h, 3);
        benchmark::RegisterBenchmark(("Bgr24/" + dims + "/memcpy").c_str(), Memcpy, static_cast<size_t>(w) * h * 3);
    }
    ForEachVariant<BandsKernel>(&VIDEO_KERNEL_SET::combineBands, [](const char* isa, BandsKernel fn) {
        benchmark::RegisterBenchmark((std::string("CombineBands/704x576/") + isa).c_str(), Bands, fn);
    });
    ForEachVariant<MedianKernel>(&VIDEO_KERNEL_SET::medianDeinterlace, [](const char* isa, MedianKernel fn) {
        benchmark::RegisterBenchmark((std::string("MedianDeinterlace/704x576/") + isa).c_str(), Median, fn);
    });
    ForEachVariant<DeblockKernel>(&VIDEO_KERNEL_SET::deblockPicture, [](const char* isa, DeblockKernel fn) {
        benchmark::RegisterBenchmark((std::string("DeblockPicture/704x576/") + isa).c_str(), Deblock, fn, false);
        benchmark::RegisterBenchmark((std::string("DeblockPicture/704x576/smooth/") + isa).c_str(), Deblock, fn, true);
    });
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
