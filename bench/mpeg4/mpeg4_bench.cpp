// Speed of the MPEG-4 paths beside libavcodec: the four-stream 704 x 576
// path (decode, composition, deblocking, YUY2) against decoding the four
// sub-streams alone, and plain 704 x 576 streams against libavcodec plus
// libswscale's YUY2 conversion.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/mpeg4_decoder.h"
#include "tools/clipwriter/mpeg4_encode.h"
#include "tools/clipwriter/mpeg4_multistream.h"
#include "tools/clipwriter/test_pattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

// Every stream is encoded with a group size of kFrames, so each 25-frame pass holds exactly one
// intra frame (the first) followed by 24 predicted frames.
constexpr int kFrames = 25;

// Holds the same 704 x 576 test picture sequence in three encodings: the four-stream frames, each
// sub-stream's VOPs on their own, and a plain single stream.
struct Sequences {
    std::vector<std::vector<uint8_t>> multi;                  // four-stream frames
    std::vector<std::vector<uint8_t>> sub[4];                 // their VOPs
    std::vector<std::vector<uint8_t>> plain;                  // plain 704 x 576
    Sequences()
    {
        CMultiStreamEncoder enc;
        enc.Open(1, 4, kFrames, 5);
        CMpeg4StreamEncoder plainEnc;
        MPEG4_ENCODE_OPTIONS o;
        o.width = 704;
        o.height = 576;
        o.gopSize = kFrames;
        o.qscale = 5;
        plainEnc.Open(o);
        PlanarPicture pic;
        for (int i = 0; i < kFrames; ++i) {
            DrawTestPicture(pic, 704, 576, i, 25);
            multi.emplace_back();
            enc.EncodeFrame(pic.data.data(), &multi.back());
            for (int s = 0; s < 4; ++s)
                sub[s].push_back(enc.Records()[s].vop);
            plain.emplace_back();
            // The last argument is true only for frame 0, forcing the first plain frame to be
            // intra.
            plainEnc.Encode(pic.data.data(), &plain.back(), i == 0);
        }
        // Prepends a 352 x 288 VOL (half of 704 x 576 in each dimension) to the first VOP of every
        // sub-stream, so libavcodec can decode each sub-stream alone from its first packet.
        std::vector<uint8_t> vol(VOL_TEMPLATE_SIZE);
        BuildVolTemplate(vol.data(), 352, 288);
        for (auto& s : sub)
            s[0].insert(s[0].begin(), vol.begin(), vol.end());
    }
};

// The function-local static encodes everything once, on the first call, which happens before any
// benchmark's timing loop starts.
const Sequences& Data()
{
    static Sequences s;
    return s;
}

// A single-threaded libavcodec MPEG-4 decoder; thread_count 1 keeps its process CPU time
// comparable with the measured paths.
struct Avcodec {
    AVCodecContext* ctx;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    Avcodec()
    {
        const AVCodec* codec = avcodec_find_decoder_by_name("mpeg4");
        ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
    }
    ~Avcodec()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // The packet borrows the vector's bytes without copying them; the result is null whenever the
    // decoder has no frame ready after this packet.
    const AVFrame* Decode(const std::vector<uint8_t>& p)
    {
        packet->data = const_cast<uint8_t*>(p.data());
        packet->size = static_cast<int>(p.size());
        avcodec_send_packet(ctx, packet);
        return avcodec_receive_frame(ctx, frame) == 0 ? frame : nullptr;
    }
};

void FourStreamPath(benchmark::State& state)
{
    const Sequences& d = Data();
    CMpeg4Decoder dec[4];
    for (auto& x : dec)
        x.Create();
    // dec[0] drives the other three decoders; range(0) switches deblocking and range(1) chooses
    // parallel or in-line sub-stream decoding, matching the Args lists registered below.
    dec[0].LinkSubStreams(&dec[1], &dec[2], &dec[3]);
    dec[0].SetDeblock(static_cast<int>(state.range(0)));
    dec[0].SetParallelDecode(state.range(1) != 0);
    std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
    // std::aligned_alloc gives the 16-byte-aligned work buffer, and it is released with std::free
    // once the loop ends.
    uint8_t* work = static_cast<uint8_t*>(std::aligned_alloc(16, MPEG4_WORK_BUFFER_SIZE));
    for (auto _ : state)
        for (const auto& f : d.multi)
            benchmark::DoNotOptimize(dec[0].DecodeMultiStream(out.data(), f.data(), f.size(), work, true));
    std::free(work);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void FourStreamLibavcodec(benchmark::State& state)
{
    const Sequences& d = Data();
    for (auto _ : state) {
        // Four fresh decoders are made on every pass with timing paused, so each pass starts from
        // the VOL-prefixed intra frame without counting context setup.
        state.PauseTiming();
        Avcodec ctx[4];
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i)
            for (int s = 0; s < 4; ++s)
                benchmark::DoNotOptimize(ctx[s].Decode(d.sub[s][i]));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void PlainPath(benchmark::State& state)
{
    const Sequences& d = Data();
    CMpeg4Decoder dec;
    dec.Create();
    std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
    uint32_t size[2];
    for (auto _ : state)
        for (const auto& f : d.plain)
            benchmark::DoNotOptimize(dec.DecodePlain(out.data(), size, f.data(), f.size(), 0, 0));
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void PlainLibavcodecSwscale(benchmark::State& state)
{
    const Sequences& d = Data();
    std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
    // A single scaler context serves every pass because source and destination sizes and formats
    // never change.
    SwsContext* sws = sws_getContext(704, 576, AV_PIX_FMT_YUV420P, 704, 576, AV_PIX_FMT_YUYV422, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        Avcodec ctx;
        state.ResumeTiming();
        for (const auto& f : d.plain) {
            if (const AVFrame* fr = ctx.Decode(f)) {
                uint8_t* dst[1] = {out.data()};
                // YUYV422 holds 2 bytes per pixel, so the output pitch is 704 * 2 = 1408 bytes.
                const int pitch[1] = {704 * 2};
                sws_scale(sws, fr->data, fr->linesize, 0, 576, dst, pitch);
            }
        }
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// A frame whose VOL announces 5663 x 6004 in front of a small intra VOP.
std::vector<uint8_t> OversizedVolFrame()
{
    std::vector<uint8_t> frame(VOL_TEMPLATE_SIZE);
    BuildVolTemplate(frame.data(), 5663, 6004);
    const auto& vop = Data().sub[0][0];
    // Skips the first VOL_TEMPLATE_SIZE bytes of sub-stream 0's first VOP, which are the VOL the
    // constructor inserted, so only the intra VOP follows the oversized VOL.
    frame.insert(frame.end(), vop.begin() + VOL_TEMPLATE_SIZE, vop.end());
    return frame;
}

// The plain path refuses the frame from its VOL, before any decoding.
void PlainOversizedVolRefused(benchmark::State& state)
{
    const std::vector<uint8_t> frame = OversizedVolFrame();
    CMpeg4Decoder dec;
    dec.Create();
    std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
    uint32_t size[2];
    for (auto _ : state)
        benchmark::DoNotOptimize(dec.DecodePlain(out.data(), size, frame.data(), frame.size(), 0, 0));
}

// What the same frame costs when libavcodec is left to decode and conceal it.
void OversizedVolLibavcodec(benchmark::State& state)
{
    const std::vector<uint8_t> frame = OversizedVolFrame();
    for (auto _ : state) {
        // Here context creation is inside the timed loop, so each iteration measures open plus
        // decode of the one frame.
        Avcodec ctx;
        benchmark::DoNotOptimize(ctx.Decode(frame));
    }
}

}  // namespace

// The refusal is timed in microseconds and the libavcodec decode in milliseconds, reflecting the
// expected gap in cost.
BENCHMARK(PlainOversizedVolRefused)->Unit(benchmark::kMicrosecond);
BENCHMARK(OversizedVolLibavcodec)->Unit(benchmark::kMillisecond);
// Arguments: the deblocking filter on (the program's setting) or off; half
// the sub-streams decoded on the worker thread (the default) or all in line. Wall time, and
// the CPU time of the whole process (the worker's too).
BENCHMARK(FourStreamPath)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Real time and whole-process CPU time are used as for FourStreamPath, so the two four-stream
// results can be read side by side.
BENCHMARK(FourStreamLibavcodec)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(PlainPath)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLibavcodecSwscale)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
