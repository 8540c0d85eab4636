// Audio decoding speed beside libavcodec (G.726 at 32 and 24 kbit/s, IMA
// ADPCM, G.711), and the time from a write to its done notice on SDL's
// dummy driver for a 40 ms buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/audio/g711_expander.h"
#include "app/audio/g726_decoder.h"
#include "app/audio/ima_block_decoder.h"
#include "libs/sonvox/sonvox.h"
#include "tests/audio/av_reference.h"

namespace {

constexpr size_t kSamples = 8000;  // one second per iteration

const std::vector<int16_t>& Signal()
{
    static const std::vector<int16_t> pcm = MakeTestSignal(kSamples, 6000, 5);
    return pcm;
}

void OursG726(benchmark::State& state)
{
    const int codeSize = static_cast<int>(state.range(0));
    const std::vector<uint8_t> codes = AvEncode("g726", Signal(), 8000, codeSize * 8000);
    std::vector<int16_t> out(codes.size() * 8 / codeSize + 8);
    G726MultiDecoder d;
    d.Configure(codeSize * 8000);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Decode(out.data(), codes.data(), static_cast<uint32_t>(codes.size())));
    state.SetItemsProcessed(state.iterations() * (codes.size() * 8 / codeSize));
}

void LibavG726(benchmark::State& state)
{
    const int codeSize = static_cast<int>(state.range(0));
    const std::vector<uint8_t> codes = AvEncode("g726", Signal(), 8000, codeSize * 8000);
    AvDecoder d("g726", 8000, codeSize, 0);
    size_t samples = 0;
    for (auto _ : state)
        samples += d.Decode(codes.data(), codes.size());
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

std::vector<uint8_t> ImaBlocks()
{
    // Any bytes are valid IMA data; 204-byte blocks as the recorders send.
    std::vector<uint8_t> data(204 * 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
    for (size_t b = 0; b < 20; ++b) {
        data[b * 204 + 2] = 30;  // step index; byte 3 is zero
        data[b * 204 + 3] = 0;
    }
    return data;
}

void OursIma(benchmark::State& state)
{
    const std::vector<uint8_t> data = ImaBlocks();
    std::vector<int16_t> out(20 * 401);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImaBlockDecoder::DecodeBlocks(out.data(), data.data(), 204 * 20, 204));
    state.SetItemsProcessed(state.iterations() * 20 * 401);
}

void LibavIma(benchmark::State& state)
{
    const std::vector<uint8_t> data = ImaBlocks();
    AvDecoder d("adpcm_ima_wav", 8000, 4, 204);
    size_t samples = 0;
    for (auto _ : state)
        for (size_t b = 0; b < 20; ++b)
            samples += d.Decode(data.data() + b * 204, 204);
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

void OursG711(benchmark::State& state)
{
    std::vector<uint8_t> data(kSamples);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);
    std::vector<int16_t> out(kSamples);
    for (auto _ : state)
        benchmark::DoNotOptimize(G711Expander::Expand(G711Expander::MuLaw, out.data(), data.data(), kSamples));
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void LibavG711(benchmark::State& state)
{
    std::vector<uint8_t> data(kSamples);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);
    AvDecoder d("pcm_mulaw", 8000, 8, 1);
    size_t samples = 0;
    for (auto _ : state)
        samples += d.Decode(data.data(), data.size());
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

// Time from WaveOutWrite of a 40 ms buffer on an idle device to the
// moment QueuedBuffers shows it done.
void WriteToDoneDummy(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CSonvox s;
    if (!s.WaveOutOpen(8000, 16)) {
        state.SkipWithError("no dummy device");
        return;
    }
    std::vector<uint8_t> buffer(640, 0);  // 40 ms at 8000 Hz, 16-bit
    WAVE_HEADER h{};
    h.data = buffer.data();
    h.bufferLength = h.bytesRecorded = 640;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.WaveOutWrite(&h);
        while (s.QueuedBuffers.load() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
}

}  // namespace

BENCHMARK(OursG726)->Arg(4)->Arg(3);
BENCHMARK(LibavG726)->Arg(4)->Arg(3);
BENCHMARK(OursIma);
BENCHMARK(LibavIma);
BENCHMARK(OursG711);
BENCHMARK(LibavG711);
BENCHMARK(WriteToDoneDummy)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
