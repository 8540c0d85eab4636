// libavcodec encode and decode helpers for the audio tests and benchmarks.
#include "tests/audio/av_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

std::vector<int16_t> MakeTestSignal(size_t samples, int amplitude, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < samples; ++i) {
        double t = static_cast<double>(i) / 8000.0;
        double sweep = std::sin(2 * M_PI * (100 + 1500 * t / (samples / 8000.0 + 1e-9)) * t);
        double tone = 0.4 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 1230 * t);
        double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 1.3 * t);
        double v = envelope * (0.4 * sweep + tone) + noise(random);
        v = std::max(-1.0, std::min(1.0, v));
        pcm[i] = static_cast<int16_t>(std::lround(v * amplitude));
    }
    return pcm;
}

namespace {

AVCodecContext* OpenContext(const AVCodec* codec, int rate, int bitsPerCodedSample, int blockAlign, int64_t bitRate)
{
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = rate;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ctx->ch_layout, 1);
    ctx->bits_per_coded_sample = bitsPerCodedSample;
    ctx->block_align = blockAlign;
    ctx->bit_rate = bitRate;
    ctx->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

void AppendFrame(const AVFrame* frame, std::vector<int16_t>* out)
{
    if (frame->format == AV_SAMPLE_FMT_S16 || frame->format == AV_SAMPLE_FMT_S16P) {
        const int16_t* s = reinterpret_cast<const int16_t*>(frame->data[0]);
        out->insert(out->end(), s, s + frame->nb_samples);
    }
}

}  // namespace

std::vector<uint8_t> AvEncode(const char* encoder, const std::vector<int16_t>& pcm, int rate, int64_t bitRate)
{
    std::vector<uint8_t> out;
    AVCodecContext* ctx = OpenContext(avcodec_find_encoder_by_name(encoder), rate, 0, 0, bitRate);
    if (ctx == nullptr)
        return out;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const size_t frameSize = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (size_t at = 0; at < pcm.size(); at += frameSize) {
        size_t n = std::min(frameSize, pcm.size() - at);
        if (n < frameSize && !(ctx->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            break;
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = rate;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->nb_samples = static_cast<int>(n);
        av_frame_get_buffer(frame, 0);
        std::memcpy(frame->data[0], pcm.data() + at, n * 2);
        avcodec_send_frame(ctx, frame);
        drain();
    }
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

std::vector<int16_t> AvDecode(const char* decoder, const std::vector<uint8_t>& data, int rate,
                              int bitsPerCodedSample, int blockAlign, size_t packetSize)
{
    std::vector<int16_t> out;
    AVCodecContext* ctx =
        OpenContext(avcodec_find_decoder_by_name(decoder), rate, bitsPerCodedSample, blockAlign, 0);
    if (ctx == nullptr)
        return out;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (size_t at = 0; at < data.size(); at += packetSize) {
        size_t n = std::min(packetSize, data.size() - at);
        av_new_packet(packet, static_cast<int>(n));
        std::memcpy(packet->data, data.data() + at, n);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx, frame) == 0)
            AppendFrame(frame, &out);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return out;
}

AvDecoder::AvDecoder(const char* decoder, int rate, int bitsPerCodedSample, int blockAlign)
{
    m_ctx = OpenContext(avcodec_find_decoder_by_name(decoder), rate, bitsPerCodedSample, blockAlign, 0);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
}

AvDecoder::~AvDecoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_ctx);
}

size_t AvDecoder::Decode(const uint8_t* data, size_t size)
{
    av_new_packet(m_packet, static_cast<int>(size));
    std::memcpy(m_packet->data, data, size);
    avcodec_send_packet(m_ctx, m_packet);
    av_packet_unref(m_packet);
    size_t samples = 0;
    while (avcodec_receive_frame(m_ctx, m_frame) == 0)
        samples += m_frame->nb_samples;
    return samples;
}
