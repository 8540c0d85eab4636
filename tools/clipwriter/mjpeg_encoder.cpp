// libavcodec "mjpeg" encoder over the 4:2:0 test pattern; for 4:2:2 each
// chroma row of the pattern is used for two picture rows.
#include "tools/clipwriter/mjpeg_encoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "tools/clipwriter/test_pattern.h"

namespace {

constexpr int kQscale = 4;

struct MjpegContext {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    ~MjpegContext()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
};

void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int width, int rows, int repeat)
{
    for (int r = 0; r < rows * repeat; ++r)
        std::memcpy(dst + ptrdiff_t(r) * dstStride, src + ptrdiff_t(r / repeat) * width, size_t(width));
}

}  // namespace

bool EncodeMjpegFrames(int width, int height, int fps, int frames, int sampling,
                       std::vector<EncodedFrame>& out, std::string* error, const PictureSource& source)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = what;
        return false;
    };
    if (sampling != 420 && sampling != 422)
        return fail("Motion JPEG sampling must be 420 or 422");
    const AVCodec* codec = avcodec_find_encoder_by_name("mjpeg");
    if (!codec)
        return fail("mjpeg encoder unavailable");
    MjpegContext m;
    m.ctx = avcodec_alloc_context3(codec);
    m.frame = av_frame_alloc();
    m.pkt = av_packet_alloc();
    if (!m.ctx || !m.frame || !m.pkt)
        return fail("out of memory");
    const AVPixelFormat format = sampling == 420 ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ422P;
    m.ctx->width = width;
    m.ctx->height = height;
    m.ctx->pix_fmt = format;
    m.ctx->time_base = AVRational{1, fps};
    m.ctx->flags |= AV_CODEC_FLAG_QSCALE;
    m.ctx->global_quality = FF_QP2LAMBDA * kQscale;
    m.ctx->thread_count = 1;
    av_opt_set(m.ctx->priv_data, "huffman", "default", 0);
    if (avcodec_open2(m.ctx, codec, nullptr) < 0)
        return fail("mjpeg encoder did not open");
    m.frame->format = format;
    m.frame->width = width;
    m.frame->height = height;
    if (av_frame_get_buffer(m.frame, 0) < 0)
        return fail("out of memory");

    PlanarPicture pic;
    const int repeat = sampling == 422 ? 2 : 1;
    for (int i = 0; i < frames; ++i) {
        DrawSourcePicture(source, pic, width, height, i, fps);
        if (av_frame_make_writable(m.frame) < 0)
            return fail("out of memory");
        CopyRows(m.frame->data[0], m.frame->linesize[0], pic.Y(), width, height, 1);
        CopyRows(m.frame->data[1], m.frame->linesize[1], pic.U(), width / 2, height / 2, repeat);
        CopyRows(m.frame->data[2], m.frame->linesize[2], pic.V(), width / 2, height / 2, repeat);
        m.frame->pts = i;
        m.frame->quality = m.ctx->global_quality;
        if (avcodec_send_frame(m.ctx, m.frame) < 0)
            return fail("encoding failed");
        while (avcodec_receive_packet(m.ctx, m.pkt) == 0) {
            EncodedFrame f;
            f.data.assign(m.pkt->data, m.pkt->data + m.pkt->size);
            f.key = true;
            out.push_back(std::move(f));
            av_packet_unref(m.pkt);
        }
    }
    return true;
}
