// mervo: the MPEG-4 bridge over libavcodec's "mpeg4" decoder (send/receive
// API). Also replays the reference chain after an S-VOP so that the S-VOP's
// picture is shown but never predicted from.
#include "libs/mervo/mervo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/video_enc_params.h>
}

namespace {

constexpr int kNoPadding = 16;  // FF_BUG_NO_PADDING
// Bytes of coded reference frames kept for a replay after an S-VOP.
constexpr size_t kHistoryLimit = 8u << 20;
// Largest picture libavcodec is let to set up: what a picture buffer holds
// as Bgr24. A VOL announcing more is refused before any macroblock.
constexpr int64_t kMaxPixels = PICTURE_BUFFER_SIZE / 3;

enum VopType { VOP_NONE = -1, VOP_I = 0, VOP_P = 1, VOP_B = 2, VOP_S = 3 };

// Offset of the last 00 00 01 <code> with code accepted by pred, or -1.
// The 01 bytes are found with memchr.
template <typename Pred>
long LastStartCode(const uint8_t* data, int length, Pred pred)
{
    long found = -1;
    if (length < 4)
        return found;
    const uint8_t* p = data + 2;
    const uint8_t* end = data + length - 1;
    while (p < end) {
        p = static_cast<const uint8_t*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
        if (!p)
            break;
        if (p[-1] == 0 && p[-2] == 0 && pred(p[1]))
            found = static_cast<long>(p - data) - 2;
        ++p;
    }
    return found;
}

}  // namespace

struct MERVO_DECODER {
    AVCodecContext* ctx = nullptr;
    AVFrame* current = nullptr;  // the picture last handed out
    AVFrame* next = nullptr;
    AVFrame* scratch = nullptr;  // pictures of a replay
    AVPacket* packet = nullptr;
    int workaround = kNoPadding;
    uint8_t quants[MERVO_MAX_QUANTS] = {};
    std::vector<uint8_t> joined;  // headers plus VOP, or an S-VOP made a P-VOP
    // The last packet without a VOP (a VOL); pending until a VOP follows.
    std::vector<uint8_t> header;
    bool pending = false;
    // Replay state: the packets from the last I-VOP on, each as a 4-byte
    // length and its bytes.
    std::vector<uint8_t> history;
    bool historyValid = false;
};

namespace {

AVCodecContext* OpenContext(int workaround)
{
    const AVCodec* codec = avcodec_find_decoder_by_name("mpeg4");
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    ctx->workaround_bugs = workaround;
    ctx->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
    ctx->thread_count = 1;
    ctx->max_pixels = kMaxPixels;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

VopType LastVopType(const uint8_t* data, int length)
{
    const long pos = LastStartCode(data, length, [](uint8_t c) { return c == 0xB6; });
    if (pos < 0 || pos + 4 >= length)
        return pos < 0 ? VOP_NONE : VOP_P;  // a cut VOP header still counts as a VOP
    return static_cast<VopType>(data[pos + 4] >> 6);
}

// Sends one packet and keeps the last picture that comes out in *out.
// Returns <0 on a decode error, 0 without a picture, 1 with one.
int SendAndReceive(MERVO_DECODER* d, const uint8_t* data, int length, AVFrame* out)
{
    d->packet->data = const_cast<uint8_t*>(data);  // libavcodec copies it
    d->packet->size = length;
    const int sent = avcodec_send_packet(d->ctx, d->packet);
    d->packet->data = nullptr;
    d->packet->size = 0;
    if (sent < 0)
        return -1;
    int got = 0;
    while (avcodec_receive_frame(d->ctx, d->next) == 0) {
        av_frame_unref(out);
        av_frame_move_ref(out, d->next);
        got = 1;
    }
    return got;
}

void AppendHistory(MERVO_DECODER* d, const uint8_t* data, int length)
{
    if (!d->historyValid)
        return;
    if (d->history.size() + length + 4 > kHistoryLimit) {
        d->history.clear();
        d->historyValid = false;
        return;
    }
    const uint32_t n = static_cast<uint32_t>(length);
    const size_t at = d->history.size();
    d->history.resize(at + 4 + n);
    std::memcpy(d->history.data() + at, &n, 4);
    std::memcpy(d->history.data() + at + 4, data, n);
}

// Rebuilds the codec from the VOL and the reference packets, so that the
// next predicted VOP refers to the picture before the S-VOP.
void ReplayReferences(MERVO_DECODER* d)
{
    AVCodecContext* fresh = OpenContext(d->workaround);
    if (!fresh)
        return;
    avcodec_free_context(&d->ctx);
    d->ctx = fresh;
    size_t pos = 0;
    while (pos + 4 <= d->history.size()) {
        uint32_t n = 0;
        std::memcpy(&n, d->history.data() + pos, 4);
        const uint8_t* packet = d->history.data() + pos + 4;
        if (pos == 0 && !d->header.empty()) {
            d->joined.assign(d->header.begin(), d->header.end());
            d->joined.insert(d->joined.end(), packet, packet + n);
            SendAndReceive(d, d->joined.data(), static_cast<int>(d->joined.size()), d->scratch);
        } else {
            SendAndReceive(d, packet, static_cast<int>(n), d->scratch);
        }
        pos += 4 + n;
    }
    av_frame_unref(d->scratch);
}

void FillQuants(MERVO_DECODER* d, const AVFrame* frame)
{
    const int mbWidth = (frame->width + 15) / 16;
    const int mbHeight = (frame->height + 15) / 16;
    const int count = std::min(mbWidth * mbHeight, MERVO_MAX_QUANTS);
    const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_VIDEO_ENC_PARAMS);
    if (!side) {
        std::memset(d->quants, 0, count);
        return;
    }
    const AVVideoEncParams* par = reinterpret_cast<const AVVideoEncParams*>(side->data);
    for (unsigned i = 0; i < par->nb_blocks; ++i) {
        const AVVideoBlockParams* b = av_video_enc_params_block(const_cast<AVVideoEncParams*>(par), i);
        const int x = b->src_x / 16, y = b->src_y / 16;
        if (x < 0 || y < 0 || x >= mbWidth || y >= mbHeight || y * mbWidth + x >= count)
            continue;
        // The h263 family exports twice the quantiser scale (MPEG-1 scale).
        const int q = (par->qp + b->delta_qp) / 2;
        d->quants[y * mbWidth + x] = static_cast<uint8_t>(std::clamp(q, 0, 255));
    }
}

}  // namespace

MERVO_API MERVO_DECODER* ffmpeg4_create_decoder(void)
{
    MERVO_DECODER* d = new (std::nothrow) MERVO_DECODER;
    if (!d)
        return nullptr;
    d->ctx = OpenContext(kNoPadding);
    d->current = av_frame_alloc();
    d->next = av_frame_alloc();
    d->scratch = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->ctx || !d->current || !d->next || !d->scratch || !d->packet) {
        ffmpeg4_delete_decoder(d);
        return nullptr;
    }
    return d;
}

MERVO_API void ffmpeg4_delete_decoder(MERVO_DECODER* d)
{
    if (!d)
        return;
    avcodec_free_context(&d->ctx);
    av_frame_free(&d->current);
    av_frame_free(&d->next);
    av_frame_free(&d->scratch);
    av_packet_free(&d->packet);
    delete d;
}

MERVO_API int ffmpeg4_decode_frame(MERVO_DECODER* d, PICTURE_PLANES* picture,
                                   const uint8_t* data, int length)
{
    if (!d || !picture || !data || length <= 0)
        return -1;
    const VopType type = LastVopType(data, length);
    if (type == VOP_NONE) {
        // Headers alone: libavcodec 5.x rejects a packet without a VOP and
        // forgets the size it announced, so they go out with the next VOP.
        if (d->header.size() + length > kHistoryLimit)
            return -1;
        d->header.assign(data, data + length);
        d->pending = true;
        d->history.clear();
        d->historyValid = false;
        return 0;
    }

    const uint8_t* send = data;
    int sendLength = length;
    if (d->pending && d->header.size() > static_cast<size_t>(INT_MAX - length))
        return -1;
    if (d->pending || type == VOP_S) {
        d->joined.clear();
        if (d->pending)
            d->joined.assign(d->header.begin(), d->header.end());
        d->joined.insert(d->joined.end(), data, data + length);
        if (type == VOP_S) {
            // Decode the S-VOP as a P-VOP, on the copy.
            const long pos = LastStartCode(d->joined.data(), static_cast<int>(d->joined.size()),
                                           [](uint8_t c) { return c == 0xB6; });
            d->joined[pos + 4] = static_cast<uint8_t>((d->joined[pos + 4] & 0x3F) | 0x40);
        }
        send = d->joined.data();
        sendLength = static_cast<int>(d->joined.size());
        d->pending = false;
    }

    const int got = SendAndReceive(d, send, sendLength, d->current);
    if (got < 0) {
        d->history.clear();
        d->historyValid = false;
        return -1;
    }

    // Keep what a replay needs.
    if (type == VOP_I) {
        d->history.clear();
        d->historyValid = true;
        AppendHistory(d, data, length);
    } else if (type == VOP_P) {
        AppendHistory(d, data, length);
    } else if (type == VOP_S && d->historyValid) {
        ReplayReferences(d);
    }

    if (!got)
        return 0;
    const AVFrame* f = d->current;
    SetPicturePlanes(picture, f->width, f->height, f->data, f->linesize);
    FillQuants(d, f);
    return 1;
}

MERVO_API const uint8_t* ffmpeg4_get_quants(MERVO_DECODER* d)
{
    return d ? d->quants : nullptr;
}

MERVO_API int ffmpeg4_mm_support(void)
{
    return av_get_cpu_flags();
}

MERVO_API int ffmpeg4_workaround(MERVO_DECODER* d, int value)
{
    if (!d || value == d->workaround)
        return value;
    AVCodecContext* ctx = OpenContext(value);
    if (ctx) {
        avcodec_free_context(&d->ctx);
        d->ctx = ctx;
        d->header.clear();
        d->pending = false;
        d->history.clear();
        d->historyValid = false;
    }
    d->workaround = value;
    return value;
}
