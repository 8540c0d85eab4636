// Check-value throughput: our MD5 against OpenSSL's, our CRC-16 against the
// byte-at-a-time table, and a whole verify pass over a large generated clip.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/clipfiles/crc16.h"
#include "app/clipfiles/integrity.h"
#include "app/clipfiles/md5.h"
#include "app/walk/clip_walk.h"
#include "tools/clipwriter/export_writer.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n)
{
    std::vector<uint8_t> v(n);
    std::mt19937 rng(3);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

void BM_ComputeMd5(benchmark::State& state)
{
    const auto buf = RandomBytes(size_t(state.range(0)));
    uint8_t d[16];
    for (auto _ : state) {
        ComputeMd5(buf.data(), buf.size(), d);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSslMd5(benchmark::State& state)
{
    const auto buf = RandomBytes(size_t(state.range(0)));
    uint8_t d[16];
    unsigned len = 0;
    for (auto _ : state) {
        EVP_Digest(buf.data(), buf.size(), d, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Crc16(benchmark::State& state)
{
    const auto buf = RandomBytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16(0, buf.data(), buf.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Crc16Bytewise(benchmark::State& state)
{
    const auto buf = RandomBytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Bytewise(0, buf.data(), buf.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// A family-4 clip of QUORVEX_BENCH_CLIP_MB MiB (default 1024): a 60 KiB key
// frame every 25 frames, 12 KiB delta frames, 1 KiB audio every 5 frames.
std::string MakeLargeClip()
{
    const char* mbEnv = std::getenv("QUORVEX_BENCH_CLIP_MB");
    const uint64_t target = uint64_t(mbEnv ? std::atoll(mbEnv) : 1024) << 20;
    const std::string path = "/tmp/quorvex_bench_clip.exp";
    CExportWriter w;
    EXPORT_FILE_OPTIONS opt;
    opt.model = "VM3300";
    if (!w.Create(path, opt))
        return {};
    const auto key = RandomBytes(60 << 10);
    auto delta = RandomBytes(12 << 10);
    const auto audio = RandomBytes(1024);
    uint64_t written = 0;
    for (uint32_t t = 1; written < target; ++t) {
        EXPORT_RECORD r;
        r.tickLow = t;
        r.width = 704, r.height = 576;
        if (t % 5 == 1) {
            r.type = 2;
            w.Write(r, audio.data(), audio.size());
            written += audio.size() + 48;
        }
        r.type = 1;
        r.kind = t % 25 == 1 ? 0 : 1;
        const auto& p = r.kind == 0 ? key : delta;
        delta[t % delta.size()] ^= 1;
        w.Write(r, p.data(), p.size());
        written += p.size() + 48;
    }
    w.Finish();
    return path;
}

void BM_VerifyClip(benchmark::State& state)
{
    const std::string path = MakeLargeClip();
    uint64_t bytes = 0;
    for (auto _ : state) {
        CClipWalker walker;
        int failures = 0;
        walker.Run(
            path,
            [&](const FRAME_RECORD& r) {
                failures += CheckExportFrame(r.header, r.payload, r.payloadLength, r.checkBlock,
                                             r.checkValue, walker.Reader().KeyCheckBlockSize(),
                                             walker.Reader().FormatVersion()) == FrameCheck::Fail;
            },
            {});
        bytes += walker.Reader().FileSize();
        benchmark::DoNotOptimize(failures);
    }
    state.SetBytesProcessed(int64_t(bytes));
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_ComputeMd5)->Arg(64 << 10);
BENCHMARK(BM_OpenSslMd5)->Arg(64 << 10);
BENCHMARK(BM_Crc16)->Arg(64 << 10);
BENCHMARK(BM_Crc16Bytewise)->Arg(64 << 10);
BENCHMARK(BM_VerifyClip)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
