// The jalvo entry points: one libavcodec "mjpeg" decoder per record, a
// padded work buffer reused for every packet, 4:2:2 pictures halved to 4:2:0.
#include "libs/jalvo/jalvo.h"

#include "libs/jalvo/chroma_rows.h"
#include "libs/jalvo/rtp_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

#include <climits>
#include <cstring>
#include <new>

namespace {

// Largest picture the decoder is asked to allocate: what a picture buffer
// holds as Bgr24 (2048 x 1536). Bigger frame headers are refused before any
// allocation or scan decoding.
constexpr int64_t kMaxPixels = PICTURE_BUFFER_SIZE / 3;

// Longest frame accepted, so every size computed from it fits an int.
constexpr int kMaxFrameLength = INT_MAX / 2;

}  // namespace

struct JALVO_DECODER {
    AVCodecContext* context = nullptr;
    int restartInterval = 0;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Two packet buffers: the decoder may keep a reference to the last
    // packet until the next one arrives, so the other one is filled.
    AVBufferRef* work[2] = {nullptr, nullptr};
    // 4:2:0 chroma of the last 4:2:2 picture (U then V). libavcodec keeps a
    // reference to its picture, so the halved rows go here, not into it.
    uint8_t* chroma = nullptr;
    size_t chromaSize = 0;
};

namespace {

// A writable work buffer of at least size bytes plus padding, or null.
AVBufferRef* TakeWorkBuffer(JALVO_DECODER* d, size_t size)
{
    const size_t need = size + AV_INPUT_BUFFER_PADDING_SIZE;
    for (AVBufferRef*& buf : d->work) {
        if (buf && !av_buffer_is_writable(buf))
            continue;
        if (!buf || static_cast<size_t>(buf->size) < need) {
            av_buffer_unref(&buf);
            buf = av_buffer_alloc(need);
            if (!buf)
                return nullptr;
        }
        return buf;
    }
    av_buffer_unref(&d->work[0]);
    d->work[0] = av_buffer_alloc(need);
    return d->work[0];
}

bool Is422(int format)
{
    return format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ422P;
}

bool Is420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// Decodes length bytes at the start of buf (padding already zeroed).
int DecodeBuffer(JALVO_DECODER* d, PICTURE_PLANES* picture, AVBufferRef* buf, int length)
{
    AVPacket* pkt = d->packet;
    av_packet_unref(pkt);
    pkt->buf = av_buffer_ref(buf);
    if (!pkt->buf)
        return JALVO_ERROR;
    pkt->data = buf->data;
    pkt->size = length;

    int ret = avcodec_send_packet(d->context, pkt);
    av_packet_unref(pkt);
    if (ret < 0)
        return JALVO_ERROR;

    av_frame_unref(d->frame);
    ret = avcodec_receive_frame(d->context, d->frame);
    if (ret == AVERROR(EAGAIN)) {
        picture->width = d->context->width;
        picture->height = d->context->height;
        return JALVO_NO_PICTURE;
    }
    if (ret < 0)
        return JALVO_ERROR;

    AVFrame* f = d->frame;
    // Only 8-bit three-plane 4:2:0 and 4:2:2 pictures can be handed on as
    // 4:2:0; anything else (grey, 4:4:4, RGB, high bit depth) is refused.
    if (!Is420(f->format) && !Is422(f->format)) {
        av_frame_unref(f);
        return JALVO_ERROR;
    }
    const uint8_t* u = f->data[1];
    const uint8_t* v = f->data[2];
    int strideU = f->linesize[1];
    int strideV = f->linesize[2];
    if (Is422(f->format)) {
        const int chromaWidth = (f->width + 1) / 2;
        const size_t planeSize = static_cast<size_t>(chromaWidth) * static_cast<size_t>(f->height / 2);
        if (d->chromaSize < 2 * planeSize) {
            av_freep(&d->chroma);
            d->chromaSize = 0;
            d->chroma = static_cast<uint8_t*>(av_malloc(2 * planeSize + 1));
            if (!d->chroma) {
                av_frame_unref(f);
                return JALVO_ERROR;
            }
            d->chromaSize = 2 * planeSize;
        }
        AverageChromaRows(d->chroma, chromaWidth, u, strideU, chromaWidth, f->height);
        AverageChromaRows(d->chroma + planeSize, chromaWidth, v, strideV, chromaWidth, f->height);
        u = d->chroma;
        v = d->chroma + planeSize;
        strideU = strideV = chromaWidth;
    }
    picture->width = f->width;
    picture->height = f->height;
    picture->y = f->data[0];
    picture->u = u;
    picture->v = v;
    picture->strideY = f->linesize[0];
    picture->strideU = strideU;
    picture->strideV = strideV;
    return JALVO_PICTURE;
}

}  // namespace

JALVO_API JALVO_DECODER* jalvo_create_decoder()
{
    const AVCodec* codec = avcodec_find_decoder_by_name("mjpeg");
    if (!codec)
        return nullptr;
    auto* d = new (std::nothrow) JALVO_DECODER;
    if (!d)
        return nullptr;
    d->context = avcodec_alloc_context3(codec);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (d->context) {
        d->context->max_pixels = kMaxPixels;
        d->context->thread_count = 1;
    }
    if (!d->context || !d->packet || !d->frame || avcodec_open2(d->context, codec, nullptr) < 0) {
        jalvo_delete_decoder(d);
        return nullptr;
    }
    return d;
}

JALVO_API void jalvo_delete_decoder(JALVO_DECODER* d)
{
    if (!d)
        return;
    avcodec_free_context(&d->context);
    av_packet_free(&d->packet);
    av_frame_free(&d->frame);
    av_buffer_unref(&d->work[0]);
    av_buffer_unref(&d->work[1]);
    av_freep(&d->chroma);
    delete d;
}

JALVO_API int jalvo_decode_frame(JALVO_DECODER* d, PICTURE_PLANES* picture, const uint8_t* data, int length)
{
    if (!d)
        return JALVO_ERROR;
    d->restartInterval = 0;
    if (!picture || !data || length <= 0 || length > kMaxFrameLength)
        return JALVO_ERROR;
    AVBufferRef* buf = TakeWorkBuffer(d, static_cast<size_t>(length));
    if (!buf)
        return JALVO_ERROR;
    std::memcpy(buf->data, data, static_cast<size_t>(length));
    std::memset(buf->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return DecodeBuffer(d, picture, buf, length);
}

JALVO_API int jalvo_decode_rtp_frame(JALVO_DECODER* d, PICTURE_PLANES* picture, int q, int width, int height,
                                     const uint8_t* scan, int length)
{
    if (!d)
        return JALVO_ERROR;
    RTP_FRAME_PARAMS params;
    params.q = q;
    params.width = width;
    params.height = height;
    params.restartInterval = d->restartInterval;
    params.scan = scan;
    params.length = length > 0 ? static_cast<size_t>(length) : 0;
    d->restartInterval = 0;
    if (!picture || (length > 0 && !scan) || length < 0 || length > kMaxFrameLength)
        return JALVO_ERROR;
    if (q < 0 || q > 255 || width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF)
        return JALVO_ERROR;

    const size_t capacity = RtpFrameCapacity(params.length);
    AVBufferRef* buf = TakeWorkBuffer(d, capacity);
    if (!buf)
        return JALVO_ERROR;
    const size_t size = BuildRtpFrame(params, buf->data, capacity);
    if (size == 0)
        return JALVO_NO_PICTURE;
    std::memset(buf->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return DecodeBuffer(d, picture, buf, static_cast<int>(size));
}

JALVO_API int jalvo_set_restart_interval(JALVO_DECODER* d, int interval)
{
    if (d)
        d->restartInterval = interval;
    return interval;
}
