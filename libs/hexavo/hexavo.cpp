// hexavo bridge over libavcodec's h264 decoder: one frame of NAL units per
// call, no frame threading, low delay, so the picture out is the frame in.
#include "libs/hexavo/hexavo.h"

#include <cstring>
#include <new>
#include <vector>

#include "libs/hexavo/pps_repeat_filter.h"
#include "libs/hexavo/slice_info.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

// The state behind one handle: libavcodec's context, plus one packet and one frame reused on every
// call. The slice scan and the PPS repeat filter keep their state across frames until
// hexavo_reset_decoder.
struct HEXAVO_DECODER {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> input;  // frame copy with the padding libavcodec reads past the end
    CSliceInfo slices;
    CPpsRepeatFilter ppsFilter;
    int stuffing = 1;
};

namespace {

// Largest picture decoded: 2048 x 1536, what the playback buffers hold.
constexpr int64_t kMaxPixels = 2048 * 1536;

// Also used when hexavo_create_decoder fails partway, so members may still be null; the libavcodec
// free calls accept that.
void Free(HEXAVO_DECODER* d)
{
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    avcodec_free_context(&d->context);
    delete d;
}

// The only layouts handed to SetPicturePlanes: planar 4:2:0, limited or full range.
bool IsPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

HEXAVO_HANDLE hexavo_create_decoder()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return nullptr;
    auto* d = new (std::nothrow) HEXAVO_DECODER;
    if (!d)
        return nullptr;
    d->context = avcodec_alloc_context3(codec);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->context || !d->packet || !d->frame) {
        Free(d);
        return nullptr;
    }
    // One thread and low delay, so a picture comes out for the packet just sent. max_pixels makes
    // libavcodec refuse pictures larger than kMaxPixels.
    d->context->thread_count = 1;
    d->context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    d->context->max_pixels = kMaxPixels;
    if (avcodec_open2(d->context, codec, nullptr) < 0) {
        Free(d);
        return nullptr;
    }
    return d;
}

void hexavo_delete_decoder(HEXAVO_HANDLE decoder)
{
    if (decoder)
        Free(decoder);
}

void hexavo_flush_decoder(HEXAVO_HANDLE decoder)
{
    if (!decoder)
        return;
    av_frame_unref(decoder->frame);
    avcodec_flush_buffers(decoder->context);
}

void hexavo_reset_decoder(HEXAVO_HANDLE decoder)
{
    if (!decoder)
        return;
    hexavo_flush_decoder(decoder);
    // Fresh bookkeeping, so the next SPS and PPS reach libavcodec even if they repeat the last
    // ones.
    decoder->slices = CSliceInfo();
    decoder->ppsFilter = CPpsRepeatFilter();
}

void hexavo_set_stuffing(HEXAVO_HANDLE decoder, int flag)
{
    if (decoder)
        decoder->stuffing = flag ? 1 : 0;
}

int hexavo_get_stuffing(HEXAVO_HANDLE decoder)
{
    return decoder ? decoder->stuffing : 0;
}

int hexavo_decode_frame(HEXAVO_HANDLE d, PICTURE_PLANES* picture, const uint8_t* data, int length)
{
    if (!d || !picture || !data || length <= 0)
        return AVERROR(EINVAL);
    // Releases the previous call's picture; planes handed out before are invalid from here.
    av_frame_unref(d->frame);

    const size_t size = static_cast<size_t>(length);
    // Copies the frame into input without the PPS units that repeat the current one before the
    // first slice, then zeroes the padding. sent excludes the padding.
    const size_t sent = d->ppsFilter.Filter(data, size, AV_INPUT_BUFFER_PADDING_SIZE, d->input);
    // The slice scan reads the caller's data, not the filtered copy.
    const CSliceInfo::FRAME_SLICES slices = d->slices.Scan(data, size);

    d->packet->data = d->input.data();
    d->packet->size = static_cast<int>(sent);
    int ret = avcodec_send_packet(d->context, d->packet);
    av_packet_unref(d->packet);
    // After a rejected packet, the filter no longer counts its PPS as current, so the next PPS is
    // passed on.
    if (ret < 0)
        d->ppsFilter.Forget();
    if (!slices.hasSlice) {
        // Parameter sets and SEI are taken in; libavcodec's "no frame"
        // complaint about them is no error, and the references stay.
        while (avcodec_receive_frame(d->context, d->frame) == 0)
            av_frame_unref(d->frame);
        return 0;
    }
    if (ret < 0) {
        avcodec_flush_buffers(d->context);
        return ret;
    }
    ret = avcodec_receive_frame(d->context, d->frame);
    // EAGAIN: libavcodec wants more input; this is reported as 0, with no picture.
    if (ret == AVERROR(EAGAIN))
        return 0;
    if (ret < 0) {
        avcodec_flush_buffers(d->context);
        return ret;
    }
    const AVFrame* f = d->frame;
    if (!IsPlanar420(f->format) || f->width <= 0 || f->height <= 0 || f->decode_error_flags != 0) {
        av_frame_unref(d->frame);
        return AVERROR_INVALIDDATA;
    }
    SetPicturePlanes(picture, f->width, f->height, f->data, f->linesize);
    // A negative frame_num from the scan becomes 0. Returning length (> 0) signals that a picture
    // was decoded.
    picture->frameNum = slices.frameNum < 0 ? 0 : slices.frameNum;
    return length;
}
