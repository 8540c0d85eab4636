// libx264 streams and libavcodec reference pictures for the H.264 tests.
#include "tests/h264/h264_test_streams.h"

#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {

// Luma shifts with index and gets 0 to 7 of noise from position and seed; each chroma plane is
// half size each way with values 96 to 159, so two streams with different seeds differ from their
// first picture.
void FillPicture(AVFrame* f, int index, int seed)
{
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            // The noise depends only on position and seed, not on index, so it is the same in
            // every frame of one stream.
            unsigned n = static_cast<unsigned>(x * 7 + y * 13 + seed * 101) * 2654435761u;
            row[x] = static_cast<uint8_t>(((x + 3 * index) ^ (y + index)) + ((n >> 27) & 7));
        }
    }
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < f->height / 2; ++y) {
            uint8_t* row = f->data[p] + y * f->linesize[p];
            for (int x = 0; x < f->width / 2; ++x)
                row[x] = static_cast<uint8_t>(128 + ((x * p + y + index * 2 + seed) & 63) - 32);
        }
    }
}

// Moves every packet the encoder has ready into out, one access unit per packet, until receive
// returns nonzero (nothing ready yet, or end of stream).
void Drain(AVCodecContext* c, AVPacket* pkt, std::vector<AccessUnit>& out)
{
    while (avcodec_receive_packet(c, pkt) == 0) {
        out.emplace_back(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
    }
}

}  // namespace

std::vector<AccessUnit> EncodeH264(const StreamOptions& o)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        throw std::runtime_error("libx264 encoder missing");
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = o.width;
    c->height = o.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->gop_size = o.gop;
    // With no B frames the output order matches the input order, so unit i holds picture i.
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (o.interlaced)
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    av_opt_set(c->priv_data, "preset", "superfast", 0);
    // repeat-headers=1 puts SPS and PPS in every IDR unit, which the tests strip from all but the
    // first; scenecut=0 keeps IDRs at gop spacing only.
    std::string params = "scenecut=0:repeat-headers=1:rc-lookahead=0:sync-lookahead=0";
    if (!o.cabac)
        params += ":cabac=0";
    if (o.refs > 0)
        params += ":ref=" + std::to_string(o.refs);
    av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    if (avcodec_open2(c, codec, nullptr) < 0)
        throw std::runtime_error("libx264 open failed");

    AVFrame* f = av_frame_alloc();
    f->width = o.width;
    f->height = o.height;
    f->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(f, 0);
    AVPacket* pkt = av_packet_alloc();
    std::vector<AccessUnit> out;
    for (int i = 0; i < o.frames; ++i) {
        av_frame_make_writable(f);
        FillPicture(f, i, o.seed);
        f->pts = i;
        avcodec_send_frame(c, f);
        Drain(c, pkt, out);
    }
    // A null frame flushes the encoder, and Drain collects the units it still held.
    avcodec_send_frame(c, nullptr);
    Drain(c, pkt, out);
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// Decodes the units in order with libavcodec and packs each picture it returns; the status of each
// send goes unchecked, so a unit that yields no picture adds no entry and later indices shift.
std::vector<RefPicture> ReferenceDecode(const std::vector<AccessUnit>& units)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    std::vector<RefPicture> out;
    auto receive = [&] {
        while (avcodec_receive_frame(c, f) == 0) {
            RefPicture p;
            PackFramePlanes(*f, &p);
            out.push_back(std::move(p));
            av_frame_unref(f);
        }
    };
    for (const AccessUnit& u : units) {
        av_new_packet(pkt, static_cast<int>(u.size()));
        std::memcpy(pkt->data, u.data(), u.size());
        avcodec_send_packet(c, pkt);
        av_packet_unref(pkt);
        receive();
    }
    // A null packet flushes the decoder so its last pictures come out.
    avcodec_send_packet(c, nullptr);
    receive();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return out;
}

std::vector<uint8_t> WithLengthHeader(const AccessUnit& unit, size_t padding)
{
    // The length field counts in units of 4 bytes (the low 4 bits are
    // flags), so the total is rounded up and the gap filled with zeros.
    size_t total = (8 + unit.size() + 3) & ~size_t{3};
    // For a 100-byte unit, total is 108 and word 0x1B0, stored as B0 01 00; byte 3 and bytes 4 to
    // 7 stay zero, and the padding zeros follow the rounded total.
    uint32_t word = static_cast<uint32_t>(total << 2) & 0xFFFFF0u;
    std::vector<uint8_t> out(total + padding, 0);
    out[0] = word & 0xFF;
    out[1] = (word >> 8) & 0xFF;
    out[2] = (word >> 16) & 0xFF;
    std::memcpy(out.data() + 8, unit.data(), unit.size());
    return out;
}

// Returns the index of the NAL header byte of the first type 1 or 5 slice, or unit.size() when
// there is none, so an offset added to it points into slice data.
size_t FirstSliceOffset(const AccessUnit& unit)
{
    for (size_t i = 0; i + 3 < unit.size(); ++i) {
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) {
            const int type = unit[i + 3] & 0x1F;
            if (type == 1 || type == 5)
                return i + 3;
        }
    }
    return unit.size();
}

AccessUnit WithoutParameterSets(const AccessUnit& unit)
{
    // Units run from one 00 00 01 to the next; a fourth zero in front of a
    // start code goes with the unit it starts.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < unit.size(); ++i) {
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) {
            // A start is recorded at its first zero, so the 00 00 00 01 form is dropped or kept
            // whole.
            starts.push_back(i > 0 && unit[i - 1] == 0 ? i - 1 : i);
            // Together with the loop's step this resumes the search after the 01 byte.
            i += 2;
        }
    }
    // Bytes before the first start code are kept as they are.
    AccessUnit out(unit.begin(), unit.begin() + static_cast<long>(starts.empty() ? unit.size() : starts[0]));
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : unit.size();
        // When the third byte of the unit is also zero, the start code is 00 00 00 01 and the NAL
        // header follows it at offset 4.
        const size_t header = unit[starts[k]] == 0 && unit[starts[k] + 2] == 0 ? starts[k] + 4 : starts[k] + 3;
        // A start code at the very end gives type 0, so it is kept.
        const int type = header < unit.size() ? unit[header] & 0x1F : 0;
        if (type != 7 && type != 8)
            out.insert(out.end(), unit.begin() + static_cast<long>(starts[k]), unit.begin() + static_cast<long>(end));
    }
    return out;
}
