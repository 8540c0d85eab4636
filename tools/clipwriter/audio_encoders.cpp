// Test-clip audio encoders.
#include "tools/clipwriter/audio_encoders.h"

#include "app/audio/ima_block_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

bool EncodeG726(const int16_t* samples, int count, int bitRate, bool lowNibbleFirst,
                std::vector<uint8_t>& out)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(lowNibbleFirst ? "g726le" : "g726");
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = ctx && frame && pkt;
    if (ok) {
        ctx->sample_rate = 8000;
        ctx->bit_rate = bitRate;
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ok = avcodec_open2(ctx, codec, nullptr) == 0;
    }
    const int chunk = 1024;
    for (int done = 0; ok && done <= count; done += chunk) {
        const int n = std::min(chunk, count - done);
        if (n > 0) {
            frame->nb_samples = n;
            frame->format = AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&frame->ch_layout, 1);
            ok = av_frame_get_buffer(frame, 0) == 0;
            if (!ok)
                break;
            std::memcpy(frame->data[0], samples + done, size_t(n) * 2);
            ok = avcodec_send_frame(ctx, frame) == 0;
            av_frame_unref(frame);
        } else {
            ok = avcodec_send_frame(ctx, nullptr) == 0;
        }
        while (ok) {
            const int r = avcodec_receive_packet(ctx, pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                break;
            if (r < 0) {
                ok = false;
                break;
            }
            out.insert(out.end(), pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
        if (n <= 0)
            break;
    }
    avcodec_free_context(&ctx);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return ok;
}

namespace {

// One 4-bit code for sample s; updates predictor and index as a decoder
// using the exact-product difference would.
uint8_t ImaCode(int s, ImaEncoderState& st)
{
    const int step = kImaStep[st.index];
    int diff = s - st.predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int mag = std::min(7, (diff * 4) / step);
    code |= uint8_t(mag);
    const int delta = ((2 * mag + 1) * step) >> 3;
    st.predictor += (code & 8) ? -delta : delta;
    st.predictor = std::clamp(st.predictor, -32768, 32767);
    st.index = std::clamp(st.index + kImaIndexAdjust[mag], 0, 88);
    return code;
}

}  // namespace

void EncodeImaBlocks(const int16_t* samples, int count, int blockSize, ImaEncoderState& st,
                     std::vector<uint8_t>& out)
{
    const int perBlock = 1 + 2 * (blockSize - 4);
    for (int b = 0; b + perBlock <= count; b += perBlock) {
        const int16_t first = samples[b];
        st.predictor = first;
        out.push_back(uint8_t(first & 0xFF));
        out.push_back(uint8_t(uint16_t(first) >> 8));
        out.push_back(uint8_t(st.index));
        out.push_back(0);
        for (int i = 1; i < perBlock; i += 2) {
            const uint8_t lo = ImaCode(samples[b + i], st);
            const uint8_t hi = ImaCode(samples[b + i + 1], st);
            out.push_back(uint8_t(lo | hi << 4));
        }
    }
}
