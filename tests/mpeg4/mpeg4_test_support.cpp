// Synthetic pictures and the direct libavcodec reference decoder.
#include "tests/mpeg4/mpeg4_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/video/kernels/kernels.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "tools/clipwriter/mpeg4_multistream.h"

extern "C" {
#include <libavutil/video_enc_params.h>
}

std::vector<uint8_t> MakePicture(int width, int height, int index)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3 / 2);
    uint8_t* y = p.data();
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            int v = (x * 3 + r * 2 + index * 4) & 0xFF;
            if (((x / 8) ^ (r / 8)) & 1)
                v = 255 - v / 2;
            const int sx = (index * 6) % width, sy = (index * 4) % height;
            if (x >= sx && x < sx + 48 && r >= sy && r < sy + 40)
                v = 30 + (r & 1) * 180;  // interlace-like comb inside the square
            y[static_cast<size_t>(r) * width + x] = static_cast<uint8_t>(v);
        }
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(width) * height / 4;
    for (int r = 0; r < height / 2; ++r)
        for (int x = 0; x < width / 2; ++x) {
            u[r * (width / 2) + x] = static_cast<uint8_t>(64 + ((x + index) & 127));
            v[r * (width / 2) + x] = static_cast<uint8_t>(192 - ((r * 2 + index) & 127));
        }
    return p;
}

RefDecoder::RefDecoder()
{
    const AVCodec* codec = avcodec_find_decoder_by_name("mpeg4");
    m_ctx = avcodec_alloc_context3(codec);
    m_ctx->workaround_bugs = 16;
    m_ctx->thread_count = 1;
    m_ctx->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
    avcodec_open2(m_ctx, codec, nullptr);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

RefDecoder::~RefDecoder()
{
    avcodec_free_context(&m_ctx);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool RefDecoder::Decode(const std::vector<uint8_t>& packet, RefPicture* out)
{
    m_packet->data = const_cast<uint8_t*>(packet.data());
    m_packet->size = static_cast<int>(packet.size());
    if (avcodec_send_packet(m_ctx, m_packet) < 0)
        return false;
    if (avcodec_receive_frame(m_ctx, m_frame) < 0)
        return false;
    PackFramePlanes(*m_frame, out);
    const int w = m_frame->width, h = m_frame->height;
    const int mbw = (w + 15) / 16, mbh = (h + 15) / 16;
    out->quants.assign(static_cast<size_t>(mbw) * mbh, 0);
    if (const AVFrameSideData* sd = av_frame_get_side_data(m_frame, AV_FRAME_DATA_VIDEO_ENC_PARAMS)) {
        auto* par = reinterpret_cast<AVVideoEncParams*>(sd->data);
        for (unsigned i = 0; i < par->nb_blocks; ++i) {
            AVVideoBlockParams* b = av_video_enc_params_block(par, i);
            if (b->src_x / 16 < mbw && b->src_y / 16 < mbh)
                out->quants[(b->src_y / 16) * mbw + b->src_x / 16] = static_cast<uint8_t>((par->qp + b->delta_qp) / 2);
        }
    }
    av_frame_unref(m_frame);
    return true;
}

Mpeg4DecoderSet::Mpeg4DecoderSet() : out(PICTURE_BUFFER_SIZE)
{
    for (CMpeg4Decoder& dec : d)
        dec.Create();
    d[0].LinkSubStreams(&d[1], &d[2], &d[3]);
    work = static_cast<uint8_t*>(std::aligned_alloc(16, MPEG4_WORK_BUFFER_SIZE));
}

Mpeg4DecoderSet::~Mpeg4DecoderSet()
{
    std::free(work);
}

RefSubStream::RefSubStream(int h) : m_vol(VOL_TEMPLATE_SIZE)
{
    BuildVolTemplate(m_vol.data(), 352, h);
}

RefPicture RefSubStream::Decode(const std::vector<uint8_t>& vop)
{
    std::vector<uint8_t> packet = vop;
    if (m_first)
        packet.insert(packet.begin(), m_vol.begin(), m_vol.end());
    m_first = false;
    RefPicture p;
    EXPECT_TRUE(m_ref.Decode(packet, &p));
    return p;
}

std::vector<uint8_t> Compose(const std::vector<const RefPicture*>& subs, int h)
{
    if (subs.size() == 1)
        return subs[0]->planar;
    const int fields = static_cast<int>(subs.size()) / 2;
    const int height = h * fields;
    std::vector<uint8_t> pic(704 * height * 3 / 2);
    uint8_t* y = pic.data();
    uint8_t* u = y + 704 * height;
    uint8_t* v = u + 704 * height / 4;
    const size_t luma = 352 * h;
    for (int f = 0; f < fields; ++f) {
        const uint8_t* lo = subs[2 * f]->planar.data();
        const uint8_t* hi = subs[2 * f + 1]->planar.data();
        for (int r = 0; r < h; ++r)
            CombineBands(y + (r * fields + f) * 704, lo + r * 352, hi + r * 352, 704, 1, 704);
        for (int r = 0; r < h / 2; ++r) {
            CombineBands(u + (r * fields + f) * 352, lo + luma + r * 176, hi + luma + r * 176, 352, 1, 352);
            CombineBands(v + (r * fields + f) * 352, lo + luma * 5 / 4 + r * 176, hi + luma * 5 / 4 + r * 176,
                         352, 1, 352);
        }
    }
    if (fields == 2)
        MedianDeinterlace(y, 704, 704, height);
    return pic;
}

std::vector<uint8_t> IntraVopWithVol(int volWidth, int volHeight)
{
    CMultiStreamEncoder enc;
    std::vector<uint8_t> frame;
    EXPECT_TRUE(enc.Open(1, 1, 12, 4));
    EXPECT_TRUE(enc.EncodeFrame(MakePicture(352, 288, 0).data(), &frame));
    std::vector<uint8_t> out(VOL_TEMPLATE_SIZE);
    BuildVolTemplate(out.data(), volWidth, volHeight);
    const std::vector<uint8_t>& vop = enc.Records()[0].vop;
    out.insert(out.end(), vop.begin(), vop.end());
    return out;
}
