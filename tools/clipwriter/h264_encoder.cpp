// libx264 through libavcodec, tuned for low delay and no B pictures so that
// decode order is display order.
#include "tools/clipwriter/h264_encoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

struct H264Encoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    int64_t pts = 0;

    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }

    bool Drain(std::vector<EncodedFrame>& out)
    {
        for (;;) {
            const int r = avcodec_receive_packet(ctx, pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            EncodedFrame f;
            f.data.assign(pkt->data, pkt->data + pkt->size);
            f.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            out.push_back(std::move(f));
            av_packet_unref(pkt);
        }
    }
};

H264Encoder::H264Encoder() : m(new Impl) {}
H264Encoder::~H264Encoder() = default;

bool H264Encoder::Open(int width, int height, int fps, int gop)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return false;
    m->ctx = avcodec_alloc_context3(codec);
    m->frame = av_frame_alloc();
    m->pkt = av_packet_alloc();
    if (!m->ctx || !m->frame || !m->pkt)
        return false;
    m->ctx->width = width;
    m->ctx->height = height;
    m->ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    m->ctx->time_base = AVRational{1, fps};
    m->ctx->framerate = AVRational{fps, 1};
    m->ctx->gop_size = gop;
    m->ctx->max_b_frames = 0;
    m->ctx->thread_count = 1;
    av_opt_set(m->ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m->ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(m->ctx->priv_data, "x264-params", "log=-1:scenecut=0", 0);
    av_opt_set_int(m->ctx->priv_data, "crf", 23, 0);
    if (avcodec_open2(m->ctx, codec, nullptr) < 0)
        return false;
    m->frame->format = AV_PIX_FMT_YUV420P;
    m->frame->width = width;
    m->frame->height = height;
    return av_frame_get_buffer(m->frame, 0) == 0;
}

bool H264Encoder::Encode(const PlanarPicture& pic, std::vector<EncodedFrame>& out)
{
    if (av_frame_make_writable(m->frame) < 0)
        return false;
    const int w = pic.width, h = pic.height;
    const uint8_t* src = pic.data.data();
    for (int r = 0; r < h; ++r)
        std::memcpy(m->frame->data[0] + r * m->frame->linesize[0], src + size_t(r) * w, size_t(w));
    src += size_t(w) * h;
    for (int plane = 1; plane <= 2; ++plane) {
        for (int r = 0; r < h / 2; ++r)
            std::memcpy(m->frame->data[plane] + r * m->frame->linesize[plane],
                        src + size_t(r) * (w / 2), size_t(w / 2));
        src += size_t(w / 2) * (h / 2);
    }
    m->frame->pts = m->pts++;
    if (avcodec_send_frame(m->ctx, m->frame) < 0)
        return false;
    return m->Drain(out);
}

bool H264Encoder::Flush(std::vector<EncodedFrame>& out)
{
    if (avcodec_send_frame(m->ctx, nullptr) < 0)
        return false;
    return m->Drain(out);
}

namespace {

// Offset of the next 00 00 01 at or after from (its first zero byte when
// a fourth zero stands before it), or size.
size_t NextStartCode(const std::vector<uint8_t>& d, size_t from)
{
    for (size_t i = from; i + 2 < d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
            return i > from && d[i - 1] == 0 ? i - 1 : i;
    }
    return d.size();
}

}  // namespace

void KeepParameterSetsInFirstFrameOnly(std::vector<EncodedFrame>& frames)
{
    bool seen = false;
    for (EncodedFrame& f : frames) {
        std::vector<uint8_t> kept;
        bool carries = false;
        size_t at = NextStartCode(f.data, 0);
        kept.assign(f.data.begin(), f.data.begin() + long(at));
        while (at < f.data.size()) {
            const size_t code = f.data[at + 2] == 1 ? at + 3 : at + 4;
            const size_t next = NextStartCode(f.data, code);
            const int type = code < f.data.size() ? f.data[code] & 0x1F : 0;
            const bool header = type == 7 || type == 8;
            carries = carries || header;
            if (!(header && seen))
                kept.insert(kept.end(), f.data.begin() + long(at), f.data.begin() + long(next));
            at = next;
        }
        seen = seen || carries;
        f.data = std::move(kept);
    }
}

std::vector<uint8_t> StrayIdrLikeBytes()
{
    return {0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x00, 0x33, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
            0xDE, 0xF0, 0x0F, 0x80};
}
