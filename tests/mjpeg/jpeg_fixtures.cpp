// Test JPEG fixtures: encoders, the libavcodec reference decode, and the
// split of a JPEG into what RTP/JPEG carries.
#include "tests/mjpeg/jpeg_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

PLANES_COPY MakePattern(int width, int height, Sampling sampling, int seed)
{
    PLANES_COPY p;
    p.width = width;
    p.height = height;
    p.chromaWidth = (width + 1) / 2;
    p.chromaHeight = sampling == Sampling::S420 ? (height + 1) / 2 : height;
    p.pixFmt = sampling == Sampling::S420 ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ422P;
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-12, 12);
    p.y.resize(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            p.y[static_cast<size_t>(r) * width + c] =
                static_cast<uint8_t>(std::clamp((c * 3 + r * 2 + seed * 7) % 220 + 16 + noise(rng), 0, 255));
    p.u.resize(static_cast<size_t>(p.chromaWidth) * p.chromaHeight);
    p.v.resize(p.u.size());
    for (int r = 0; r < p.chromaHeight; ++r)
        for (int c = 0; c < p.chromaWidth; ++c) {
            const size_t i = static_cast<size_t>(r) * p.chromaWidth + c;
            p.u[i] = static_cast<uint8_t>(std::clamp(128 + (c * 5 - r * 9) % 90 + noise(rng), 0, 255));
            p.v[i] = static_cast<uint8_t>(std::clamp(100 + (r * 7 + c) % 120 + noise(rng), 0, 255));
        }
    return p;
}

Bytes EncodeAvJpeg(const PLANES_COPY& picture, Sampling sampling, int q)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("mjpeg");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = picture.width;
    ctx->height = picture.height;
    ctx->pix_fmt = sampling == Sampling::S420 ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ422P;
    ctx->time_base = AVRational{1, 25};
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * q;
    av_opt_set(ctx->priv_data, "huffman", "default", 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        throw std::runtime_error("mjpeg encoder did not open");
    AVFrame* f = av_frame_alloc();
    f->format = ctx->pix_fmt;
    f->width = picture.width;
    f->height = picture.height;
    av_frame_get_buffer(f, 0);
    const int cw = picture.chromaWidth;
    for (int r = 0; r < picture.height; ++r)
        std::memcpy(f->data[0] + r * f->linesize[0], &picture.y[static_cast<size_t>(r) * picture.width],
                    picture.width);
    for (int r = 0; r < picture.chromaHeight; ++r) {
        std::memcpy(f->data[1] + r * f->linesize[1], &picture.u[static_cast<size_t>(r) * cw], cw);
        std::memcpy(f->data[2] + r * f->linesize[2], &picture.v[static_cast<size_t>(r) * cw], cw);
    }
    f->quality = ctx->global_quality;
    f->pts = 0;
    Bytes out;
    AVPacket* pkt = av_packet_alloc();
    avcodec_send_frame(ctx, f);
    avcodec_send_frame(ctx, nullptr);
    while (avcodec_receive_packet(ctx, pkt) == 0) {
        out.assign(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&ctx);
    return out;
}

namespace {

Bytes TurboCompressYuv(const PLANES_COPY& picture, int quality, int subsamp, const uint8_t* planes[3])
{
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    int strides[3] = {picture.width, picture.chromaWidth, picture.chromaWidth};
    const int rc = tjCompressFromYUVPlanes(tj, planes, picture.width, strides, picture.height, subsamp, &buf, &size,
                                           quality, 0);
    Bytes out;
    if (rc == 0)
        out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    if (rc != 0)
        throw std::runtime_error("libjpeg-turbo compress failed");
    return out;
}

}  // namespace

Bytes EncodeTurboJpeg(const PLANES_COPY& picture, int quality, int restartMcus)
{
    if (restartMcus > 0)
        setenv("TJ_RESTART", (std::to_string(restartMcus) + "B").c_str(), 1);
    const uint8_t* planes[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
    Bytes out = TurboCompressYuv(picture, quality, TJSAMP_420, planes);
    unsetenv("TJ_RESTART");
    return out;
}

Bytes EncodeGrayJpeg(int width, int height)
{
    PLANES_COPY p = MakePattern(width, height, Sampling::S420, 1);
    const uint8_t* planes[3] = {p.y.data(), nullptr, nullptr};
    return TurboCompressYuv(p, 80, TJSAMP_GRAY, planes);
}

PLANES_COPY DecodeAvJpeg(const Bytes& jpeg)
{
    PLANES_COPY p;
    const AVCodec* codec = avcodec_find_decoder_by_name("mjpeg");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    av_new_packet(pkt, static_cast<int>(jpeg.size()));
    std::memcpy(pkt->data, jpeg.data(), jpeg.size());
    AVFrame* f = av_frame_alloc();
    if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, f) == 0 && f->data[1]) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        p.width = f->width;
        p.height = f->height;
        p.pixFmt = f->format;
        p.chromaWidth = AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
        p.chromaHeight = AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
        auto copy = [](Bytes& dst, const uint8_t* src, int stride, int w, int h) {
            dst.resize(static_cast<size_t>(w) * h);
            for (int r = 0; r < h; ++r)
                std::memcpy(&dst[static_cast<size_t>(r) * w], src + static_cast<ptrdiff_t>(r) * stride, w);
        };
        copy(p.y, f->data[0], f->linesize[0], p.width, p.height);
        copy(p.u, f->data[1], f->linesize[1], p.chromaWidth, p.chromaHeight);
        copy(p.v, f->data[2], f->linesize[2], p.chromaWidth, p.chromaHeight);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return p;
}

JPEG_PARTS SplitJpeg(const Bytes& j)
{
    JPEG_PARTS parts;
    size_t i = 2;  // after SOI
    while (i + 4 <= j.size()) {
        if (j[i] != 0xFF)
            throw std::runtime_error("marker expected");
        const uint8_t marker = j[i + 1];
        const size_t len = (size_t{j[i + 2]} << 8) | j[i + 3];
        const uint8_t* body = &j[i + 4];
        if (marker == 0xDB) {
            for (size_t k = 0; k + 65 <= len - 2; k += 65) {
                const size_t id = body[k] & 0x0F;
                if (parts.tables.size() <= id)
                    parts.tables.resize(id + 1);
                parts.tables[id].assign(body + k + 1, body + k + 65);
            }
        } else if (marker == 0xC0) {
            parts.height = (body[1] << 8) | body[2];
            parts.width = (body[3] << 8) | body[4];
        } else if (marker == 0xDD) {
            parts.restartInterval = (body[0] << 8) | body[1];
        } else if (marker == 0xDA) {
            const size_t start = i + 2 + len;
            size_t end = j.size();
            if (end >= 2 && j[end - 2] == 0xFF && j[end - 1] == 0xD9)
                end -= 2;
            parts.scan.assign(j.begin() + static_cast<ptrdiff_t>(start), j.begin() + static_cast<ptrdiff_t>(end));
            return parts;
        }
        i += 2 + len;
    }
    throw std::runtime_error("no scan");
}

Bytes MakeRtpPayload(const JPEG_PARTS& parts, int q, int restartInterval, int precision)
{
    Bytes p = {0, 0, 0, 0, static_cast<uint8_t>(restartInterval ? 65 : 1), static_cast<uint8_t>(q),
               static_cast<uint8_t>(parts.width / 8), static_cast<uint8_t>(parts.height / 8)};
    if (restartInterval) {
        p.push_back(static_cast<uint8_t>(restartInterval >> 8));
        p.push_back(static_cast<uint8_t>(restartInterval));
        p.push_back(0xFF);
        p.push_back(0xFF);
    }
    if (q >= 128) {
        // Luminance then chrominance; a JPEG that shares one table sends it twice.
        std::vector<Bytes> sent = parts.tables;
        if (sent.size() == 1)
            sent.push_back(sent[0]);
        Bytes tables;
        for (const Bytes& t : sent)
            for (uint8_t e : t) {
                if (precision)
                    tables.push_back(0);
                tables.push_back(e);
            }
        p.push_back(0);
        p.push_back(static_cast<uint8_t>(precision));
        p.push_back(static_cast<uint8_t>(tables.size() >> 8));
        p.push_back(static_cast<uint8_t>(tables.size()));
        p.insert(p.end(), tables.begin(), tables.end());
    }
    p.insert(p.end(), parts.scan.begin(), parts.scan.end());
    return p;
}
