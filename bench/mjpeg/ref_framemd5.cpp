// qv-ref-framemd5-mjpeg: the outside reference for timing framemd5 on a
// Motion JPEG export clip: the same clip walk, then libavcodec's mjpeg
// decoder, libswscale to yuyv422 and one MD5 per picture. Time it beside
// `quorvex-cli framemd5 CLIP --format yuy2` on a clip from
// `qv-clipwriter OUT.exp --model QM2070 --size 704x480 --mjpeg 420`.
#include "app/clipfiles/codec_id.h"
#include "app/walk/clip_walk.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/md5.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv-ref-framemd5-mjpeg CLIP\n");
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder_by_name("mjpeg");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        return 1;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> out;
    int n = 0;
    CClipWalker walker;
    const bool ok = walker.Run(
        argv[1],
        [&](const FRAME_RECORD& r) {
            if (CodecIdFromName(r.header.codecName) != CODEC_MJPEG)
                return;
            av_new_packet(pkt, static_cast<int>(r.payloadLength));
            std::memcpy(pkt->data, r.payload, r.payloadLength);
            const bool got = avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0;
            av_packet_unref(pkt);
            if (!got)
                return;
            const int w = frame->width, h = frame->height;
            sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                       AV_PIX_FMT_YUYV422, SWS_POINT, nullptr, nullptr, nullptr);
            out.resize(static_cast<size_t>(w) * h * 2);
            uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {2 * w, 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
            av_frame_unref(frame);
            uint8_t md5[16];
            av_md5_sum(md5, out.data(), static_cast<int>(out.size()));
            std::printf("%d, ", n++);
            for (uint8_t b : md5)
                std::printf("%02x", b);
            std::printf("\n");
        },
        {});
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok ? 0 : 1;
}
