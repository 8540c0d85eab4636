// Motion JPEG decode to YUY2 at 704 x 480: CMjpegDecoder (jalvo plus our
// conversion) beside libavcodec's mjpeg decoder plus libswscale to yuyv422.
#include "app/video/mjpeg/mjpeg_decoder.h"
#include "tests/mjpeg/jpeg_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 480;

const Bytes& Frame(Sampling sampling)
{
    static const Bytes f420 = EncodeAvJpeg(MakePattern(kWidth, kHeight, Sampling::S420, 3), Sampling::S420);
    static const Bytes f422 = EncodeAvJpeg(MakePattern(kWidth, kHeight, Sampling::S422, 3), Sampling::S422);
    return sampling == Sampling::S420 ? f420 : f422;
}

void BM_Quorvex_Yuy2(benchmark::State& state)
{
    const Bytes& jpeg = Frame(state.range(0) == 420 ? Sampling::S420 : Sampling::S422);
    CMjpegDecoder decoder;
    decoder.Create();
    decoder.SetOutputFormat(CMjpegDecoder::FORMAT_YUY2);
    Bytes out(PICTURE_BUFFER_SIZE);
    for (auto _ : state) {
        if (decoder.Decode(out.data(), jpeg.data(), static_cast<int>(jpeg.size())) == 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Libavcodec_Swscale_Yuyv422(benchmark::State& state)
{
    const Bytes& jpeg = Frame(state.range(0) == 420 ? Sampling::S420 : Sampling::S422);
    const AVCodec* codec = avcodec_find_decoder_by_name("mjpeg");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    av_new_packet(pkt, static_cast<int>(jpeg.size()));
    std::memcpy(pkt->data, jpeg.data(), jpeg.size());
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    Bytes out(PICTURE_BUFFER_SIZE);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {2 * kWidth, 0, 0, 0};
    for (auto _ : state) {
        if (avcodec_send_packet(ctx, pkt) < 0 || avcodec_receive_frame(ctx, frame) < 0) {
            state.SkipWithError("decode failed");
            break;
        }
        sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_YUYV422, SWS_POINT, nullptr, nullptr,
                                   nullptr);
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
        av_frame_unref(frame);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}

}  // namespace

BENCHMARK(BM_Quorvex_Yuy2)->Arg(420)->Arg(422)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libavcodec_Swscale_Yuyv422)->Arg(420)->Arg(422)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
