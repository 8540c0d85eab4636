// H.264 decode-to-Yuy2 throughput: CH264Decoder (hexavo bridge, median
// de-interlace at 576 lines, Yuy2 packing) beside libavcodec + libswscale
// yuv420p -> yuyv422 on the same elementary stream, single thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "app/clipfiles/md5.h"
#include "app/video/h264/h264_decoder.h"
#include "app/walk/frame_decode_loop.h"
#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/test_pattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/md5.h>
#include <libswscale/swscale.h>
}

namespace {

using Stream = std::vector<std::vector<uint8_t>>;

const Stream& StreamFor(int width, int height)
{
    static std::map<std::pair<int, int>, Stream> cache;
    Stream& s = cache[{width, height}];
    if (s.empty()) {
        const int frames = height > 600 ? 50 : 100;
        H264Encoder enc;
        enc.Open(width, height, 25, 25);
        PlanarPicture pic;
        std::vector<EncodedFrame> out;
        for (int i = 0; i < frames; ++i) {
            DrawTestPicture(pic, width, height, i, 25);
            enc.Encode(pic, out);
        }
        enc.Flush(out);
        for (auto& f : out)
            s.push_back(std::move(f.data));
    }
    return s;
}

void BM_CH264DecoderYuy2(benchmark::State& state)
{
    const Stream& stream = StreamFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::unique_ptr<uint8_t[]> out(new uint8_t[PICTURE_BUFFER_SIZE]);
    CH264Decoder decoder;
    decoder.Create();
    decoder.SetStuffing(0);
    decoder.SetOutputFormat(CH264Decoder::kYuy2);
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const auto& frame : stream) {
            uint32_t size[2];
            pictures += decoder.Decode(1, out.get(), PICTURE_BUFFER_SIZE, size, frame.data(), frame.size(), true);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pictures);
}

// What framemd5 --format yuy2 does per video record: playback's preparation
// and DecodeVideoFrame, then the MD5 of the picture.
void BM_Framemd5LoopYuy2(benchmark::State& state)
{
    const Stream& stream = StreamFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<FRAME_RECORD> records(stream.size());
    for (size_t i = 0; i < stream.size(); ++i) {
        records[i].family = 5;
        records[i].payload = const_cast<uint8_t*>(stream[i].data());
        records[i].payloadLength = static_cast<uint32_t>(stream[i].size());
        records[i].header.codedLength = records[i].payloadLength;
    }
    CFrameDecodeLoop loop(PictureFormat::Yuy2);
    int64_t pictures = 0;
    uint8_t digest[16];
    for (auto _ : state) {
        for (const FRAME_RECORD& r : records) {
            if (loop.DecodeRecord(r) == FrameOutcome::Decoded) {
                if (state.range(2) == 1)
                    ComputeMd5(loop.Picture(), loop.PictureSize(), digest);
                else if (state.range(2) == 2)
                    av_md5_sum(digest, loop.Picture(), static_cast<int>(loop.PictureSize()));
                ++pictures;
            }
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetItemsProcessed(pictures);
}

void BM_LibavcodecSwscaleYuy2(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const Stream& stream = StreamFor(width, height);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUYV422,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    std::unique_ptr<uint8_t[]> out(new uint8_t[PICTURE_BUFFER_SIZE]);
    uint8_t* dst[4] = {out.get(), nullptr, nullptr, nullptr};
    int dstStride[4] = {2 * width, 0, 0, 0};
    std::vector<uint8_t> padded;
    uint8_t digest[16];
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const auto& f : stream) {
            padded.assign(f.begin(), f.end());
            padded.resize(f.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = padded.data();
            pkt->size = static_cast<int>(f.size());
            avcodec_send_packet(ctx, pkt);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                sws_scale(sws, frame->data, frame->linesize, 0, height, dst, dstStride);
                if (state.range(2))
                    av_md5_sum(digest, out.get(), 2 * width * height);
                av_frame_unref(frame);
                ++pictures;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pictures);
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}

}  // namespace

BENCHMARK(BM_CH264DecoderYuy2)->Args({704, 576})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
// Third argument: 0 no hash, 1 our MD5 (what framemd5 uses), 2 libavutil's MD5.
BENCHMARK(BM_Framemd5LoopYuy2)->ArgsProduct({{704}, {576}, {0, 1, 2}})->ArgsProduct({{1920}, {1080}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibavcodecSwscaleYuy2)->ArgsProduct({{704}, {576}, {0, 2}})->ArgsProduct({{1920}, {1080}, {0, 2}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
