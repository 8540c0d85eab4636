// libavcodec mpeg4 encoder wrapper: Simple Profile, no B-VOPs, time base
// 1/30, no resync markers, so that its VOPs fit the VOL template.
#include "tools/clipwriter/mpeg4_encode.h"

#include <cstring>

#include "app/video/mpeg4/mpeg4_bitstream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

CMpeg4StreamEncoder::~CMpeg4StreamEncoder()
{
    avcodec_free_context(&m_ctx);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool CMpeg4StreamEncoder::Open(const MPEG4_ENCODE_OPTIONS& o)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    if (!codec)
        return false;
    m_ctx = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_ctx || !m_frame || !m_packet)
        return false;
    m_ctx->width = o.width;
    m_ctx->height = o.height;
    m_ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    m_ctx->time_base = AVRational{1, 30};
    m_ctx->framerate = AVRational{30, 1};
    m_ctx->gop_size = o.gopSize;
    m_ctx->max_b_frames = 0;
    m_ctx->thread_count = 1;
    m_ctx->flags |= AV_CODEC_FLAG_QSCALE;
    m_ctx->global_quality = FF_QP2LAMBDA * o.qscale;
    m_ctx->qmin = m_ctx->qmax = o.qscale;
    if (o.globalHeader)
        m_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (o.mpegQuant)
        av_dict_set(&options, "mpeg_quant", "1", 0);
    const int opened = avcodec_open2(m_ctx, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    if (m_ctx->extradata && m_ctx->extradata_size > 0)
        m_extradata.assign(m_ctx->extradata, m_ctx->extradata + m_ctx->extradata_size);
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = o.width;
    m_frame->height = o.height;
    return av_frame_get_buffer(m_frame, 0) >= 0;
}

bool CMpeg4StreamEncoder::Encode(const uint8_t* planar, std::vector<uint8_t>* packet, bool forceKey, bool* isKey)
{
    if (!m_ctx || av_frame_make_writable(m_frame) < 0)
        return false;
    const int w = m_ctx->width, h = m_ctx->height;
    const uint8_t* src = planar;
    for (int r = 0; r < h; ++r, src += w)
        std::memcpy(m_frame->data[0] + r * m_frame->linesize[0], src, w);
    for (int plane = 1; plane <= 2; ++plane)
        for (int r = 0; r < h / 2; ++r, src += w / 2)
            std::memcpy(m_frame->data[plane] + r * m_frame->linesize[plane], src, w / 2);
    m_frame->pts = m_pts++;
    m_frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_ctx, m_frame) < 0)
        return false;
    if (avcodec_receive_packet(m_ctx, m_packet) < 0)
        return false;
    packet->assign(m_packet->data, m_packet->data + m_packet->size);
    if (isKey)
        *isKey = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(m_packet);
    return true;
}

std::vector<uint8_t> StripToVop(const std::vector<uint8_t>& packet)
{
    const long pos = FindLastVop(packet.data(), packet.size());
    if (pos < 0)
        return {};
    return std::vector<uint8_t>(packet.begin() + pos, packet.end());
}

std::vector<uint8_t> StripStreamHeaders(const std::vector<uint8_t>& packet)
{
    for (size_t i = 0; i + 3 < packet.size(); ++i) {
        if (packet[i] == 0 && packet[i + 1] == 0 && packet[i + 2] == 1 &&
            (packet[i + 3] == 0xB3 || packet[i + 3] == 0xB6))
            return std::vector<uint8_t>(packet.begin() + static_cast<ptrdiff_t>(i), packet.end());
    }
    return {};
}
