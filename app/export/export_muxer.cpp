// The export's libavformat/libavcodec side: streams, encoders, metadata and
// the temporary file.
#include "app/export/export_muxer.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "app/export/annexb.h"
#include "app/info/panel_time.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// Every video time given by callers is in milliseconds; the encoder, the check decoder and the
// stream start on this base.
constexpr AVRational kMs{1, 1000};

// Owns one codec context and frees it with the Impl, so the early returns in Open leak nothing.
struct CodecCtx {
    AVCodecContext* p = nullptr;
    ~CodecCtx() { avcodec_free_context(&p); }
};

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// State shared by Open, the write calls, Finish and Abort; it lives behind the pointer m.
struct CExportMuxer::Impl {
    EXPORT_STREAMS streams;
    std::string path;
    std::string tempPath;
    AVFormatContext* oc = nullptr;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    CodecCtx venc, vdec, aenc;
    AVFrame* frame = nullptr;
    AVFrame* decoded = nullptr;
    // One packet is reused by the video and the sound paths, so each use unrefs it first.
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool finished = false;
    // Time in ms of the last picture handed on; INT64_MIN until the first picture, after which
    // every picture must come strictly later.
    int64_t lastVideoDts = INT64_MIN;
    // Sources of the pictures in the encoder, for the PSNR.
    std::map<int64_t, std::vector<uint8_t>> pending;
    std::map<int64_t, int64_t> durations;  // of the pictures in the encoder, by pts
    // Running squared error and the number of samples it covers, both summed over all three
    // planes; Psnr turns them into decibels.
    double sse = 0;
    double samplesCompared = 0;
    // Sound waiting for a whole AAC frame, and where the track stands.
    std::vector<float> audioFifo;
    // Counts every sample given so far, gap silence included, starting at the first block's
    // position; sound pts are derived from it.
    int64_t audioNext = 0;  // in samples, of the next sample given

    // Closes the output if it is still open; deleting the temporary file is left to Abort.
    ~Impl()
    {
        av_frame_free(&frame);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        if (oc) {
            if (oc->pb)
                avio_closep(&oc->pb);
            avformat_free_context(oc);
        }
    }
};

CExportMuxer::CExportMuxer() : m(new Impl) {}

// A muxer dropped before a successful Finish removes its partial file.
CExportMuxer::~CExportMuxer()
{
    if (!m->finished)
        Abort();
}

bool CExportMuxer::Open(const std::string& path, const EXPORT_STREAMS& s)
{
    m->streams = s;
    m->path = path;
    // Sizes must lie within 1 to 16384 in both directions.
    if (s.width <= 0 || s.height <= 0 || s.width > 16384 || s.height > 16384) {
        m_error = "picture size out of range";
        return false;
    }
    const bool mkv = s.container == ExportContainer::Mkv;
    // MP4 is refused for Motion JPEG copies and PCM sound.
    if (!mkv && (s.video == ExportVideo::CopyMjpeg || s.pcmAudio)) {
        m_error = "Motion JPEG and PCM sound are kept in Matroska only";
        return false;
    }
    // A name beside the target so the rename stays on one file system.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "/out/a.mp4" this gives "/out/.a.mp4.partial"; for a bare "a.mp4" it gives
    // ".a.mp4.partial" in the working folder.
    m->tempPath = folder + "." + name + ".partial";

    if (avformat_alloc_output_context2(&m->oc, nullptr, mkv ? "matroska" : "mp4", nullptr) < 0 || !m->oc) {
        m_error = "no muxer";
        return false;
    }
    m->packet = av_packet_alloc();
    m->frame = av_frame_alloc();
    m->decoded = av_frame_alloc();
    if (!m->packet || !m->frame || !m->decoded) {
        m_error = "out of memory";
        return false;
    }

    m->video = avformat_new_stream(m->oc, nullptr);
    if (!m->video) {
        m_error = "out of memory";
        return false;
    }
    m->video->time_base = kMs;
    // Encoding needs both libx264 and an H.264 decoder; the decoder reads back the encoder's own
    // output to measure the PSNR.
    if (s.video == ExportVideo::EncodeH264) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!codec || !decoder) {
            m_error = "the libx264 encoder is not available";
            return false;
        }
        m->venc.p = avcodec_alloc_context3(codec);
        AVCodecContext* e = m->venc.p;
        e->width = s.width;
        e->height = s.height;
        e->pix_fmt = AV_PIX_FMT_YUV420P;
        e->time_base = kMs;
        e->color_range = AVCOL_RANGE_MPEG;
        // With global headers the parameter sets go into extradata instead of the stream, which is
        // why the check decoder gets a copy below.
        if (m->oc->oformat->flags & AVFMT_GLOBALHEADER)
            e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(e->priv_data, "preset", "fast", 0);
        av_opt_set(e->priv_data, "crf", std::to_string(s.crf).c_str(), 0);
        int rc = avcodec_open2(e, codec, nullptr);
        if (rc < 0) {
            m_error = "libx264: " + AvError(rc);
            return false;
        }
        avcodec_parameters_from_context(m->video->codecpar, e);
        m->vdec.p = avcodec_alloc_context3(decoder);
        // The copy is padded as libavcodec requires for input buffers.
        if (e->extradata_size > 0) {
            m->vdec.p->extradata = static_cast<uint8_t*>(av_mallocz(e->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
            std::copy(e->extradata, e->extradata + e->extradata_size, m->vdec.p->extradata);
            m->vdec.p->extradata_size = e->extradata_size;
        }
        m->vdec.p->pkt_timebase = kMs;
        if ((rc = avcodec_open2(m->vdec.p, decoder, nullptr)) < 0) {
            m_error = "h264 decoder: " + AvError(rc);
            return false;
        }
        // The picture buffer is allocated once at the stream size; WritePicture copies each
        // picture into it.
        m->frame->format = AV_PIX_FMT_YUV420P;
        m->frame->width = s.width;
        m->frame->height = s.height;
        if (av_frame_get_buffer(m->frame, 0) < 0) {
            m_error = "out of memory";
            return false;
        }
    } else {
        // Copied video has no codec context: only the stream parameters are set, and the packets
        // are written as given.
        AVCodecParameters* p = m->video->codecpar;
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = s.video == ExportVideo::CopyH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MJPEG;
        p->width = s.width;
        p->height = s.height;
        // The H.264 parameter sets come with the first key frame (WriteCoded).
    }

    // There is no sound stream when the rate is zero or less; WriteAudio then fails.
    if (s.audioRate > 0) {
        m->audio = avformat_new_stream(m->oc, nullptr);
        if (!m->audio) {
            m_error = "out of memory";
            return false;
        }
        // Sound times count samples: one tick per sample.
        m->audio->time_base = AVRational{1, s.audioRate};
        if (s.pcmAudio) {
            AVCodecParameters* p = m->audio->codecpar;
            p->codec_type = AVMEDIA_TYPE_AUDIO;
            p->codec_id = AV_CODEC_ID_PCM_S16LE;
            p->sample_rate = s.audioRate;
            p->bits_per_coded_sample = 16;
            // Mono 16-bit, so each sample takes 2 bytes.
            p->block_align = 2;
            av_channel_layout_default(&p->ch_layout, 1);
        } else {
            const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (!codec) {
                m_error = "no AAC encoder";
                return false;
            }
            m->aenc.p = avcodec_alloc_context3(codec);
            AVCodecContext* e = m->aenc.p;
            e->sample_fmt = AV_SAMPLE_FMT_FLTP;
            e->sample_rate = s.audioRate;
            av_channel_layout_default(&e->ch_layout, 1);
            // E.g. 8000 Hz sound is encoded at 48000 bit/s, 44100 Hz at 96000.
            e->bit_rate = s.audioRate <= 16000 ? 48000 : 96000;
            e->time_base = AVRational{1, s.audioRate};
            if (m->oc->oformat->flags & AVFMT_GLOBALHEADER)
                e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            const int rc = avcodec_open2(e, codec, nullptr);
            if (rc < 0) {
                m_error = "AAC encoder: " + AvError(rc);
                return false;
            }
            avcodec_parameters_from_context(m->audio->codecpar, e);
        }
    }

    const EXPORT_METADATA& md = s.metadata;
    // Each key is set only when it has a value; the creation time also needs IsoUtcTime to return
    // text.
    if (md.creationUtc >= 0) {
        const std::string iso = IsoUtcTime(md.creationUtc);
        if (!iso.empty())
            av_dict_set(&m->oc->metadata, "creation_time", iso.c_str(), 0);
    }
    if (!md.title.empty())
        av_dict_set(&m->oc->metadata, "title", md.title.c_str(), 0);
    if (!md.camera.empty())
        av_dict_set(&m->oc->metadata, "camera", md.camera.c_str(), 0);
    if (!md.sourceName.empty())
        av_dict_set(&m->oc->metadata, "source_file", md.sourceName.c_str(), 0);
    if (!md.sourceSha256.empty())
        av_dict_set(&m->oc->metadata, "source_sha256", md.sourceSha256.c_str(), 0);
    if (!md.frameRange.empty())
        av_dict_set(&m->oc->metadata, "source_frames", md.frameRange.c_str(), 0);
    if (!md.stampRepairs.empty())
        av_dict_set(&m->oc->metadata, "time_repairs", md.stampRepairs.c_str(), 0);
    if (!md.timeOffset.empty())
        av_dict_set(&m->oc->metadata, "time_offset", md.timeOffset.c_str(), 0);
    // Only the temporary file is opened here; the header waits for the first write, and the target
    // name appears in Finish.
    const int rc = avio_open(&m->oc->pb, m->tempPath.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        m_error = m->tempPath + ": " + AvError(rc);
        return false;
    }
    return true;
}

namespace {

// Every write and Finish calls this, so the first of them writes the header. For copied H.264 the
// first WriteCoded must come before any WriteAudio, since it puts the parameter sets in extradata
// before the header goes out.
bool WriteHeaderOnce(AVFormatContext* oc, bool& written, std::string& error)
{
    if (written)
        return true;
    AVDictionary* options = nullptr;
    // Keys beyond the few MP4 knows go in as they are named.
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    const int rc = avformat_write_header(oc, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot write the header: " + AvError(rc);
        return false;
    }
    written = true;
    return true;
}

}  // namespace

// Passes one coded picture (H.264 or Motion JPEG) through unchanged, apart from the trimmed
// length.
bool CExportMuxer::WriteCoded(const uint8_t* data, size_t length, bool key, int64_t ptsMs, int64_t durationMs)
{
    if (!m->oc || m->streams.video == ExportVideo::EncodeH264) {
        m_error = "no coded pictures in this export";
        return false;
    }
    if (m->streams.video == ExportVideo::CopyH264) {
        length = TrimTrailingZeros(data, length);
        AVCodecParameters* p = m->video->codecpar;
        if (!m->headerWritten) {
            // Before the header, the extradata comes from this picture's parameter sets or else
            // from those given in the streams; with neither, nothing is written.
            std::vector<uint8_t> sets = ParameterSets(data, length);
            if (sets.empty())
                sets = m->streams.parameterSets;
            if (sets.empty()) {
                m_error = "the first picture carries no parameter sets";
                return false;
            }
            p->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::copy(sets.begin(), sets.end(), p->extradata);
            p->extradata_size = int(sets.size());
        }
    }
    if (!WriteHeaderOnce(m->oc, m->headerWritten, m_error))
        return false;
    // Stamps that do not rise (a recorder fault) move up by 1 ms so the
    // muxer keeps every picture.
    int64_t dts = ptsMs;
    // E.g. stamps 40, 40, 39 become 40, 41, 42.
    if (m->lastVideoDts != INT64_MIN && dts <= m->lastVideoDts)
        dts = m->lastVideoDts + 1;
    m->lastVideoDts = dts;
    AVPacket* pkt = m->packet;
    av_packet_unref(pkt);
    if (av_new_packet(pkt, int(length)) < 0) {
        m_error = "out of memory";
        return false;
    }
    std::copy(data, data + length, pkt->data);
    // The muxer may change the stream's time base when it writes the header, so times are rescaled
    // from ms.
    pkt->pts = pkt->dts = av_rescale_q(dts, kMs, m->video->time_base);
    // A zero or negative duration becomes 1 ms.
    pkt->duration = av_rescale_q(std::max<int64_t>(durationMs, 1), kMs, m->video->time_base);
    pkt->stream_index = m->video->index;
    if (key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_interleaved_write_frame(m->oc, pkt);
    if (rc < 0) {
        m_error = "cannot write a picture: " + AvError(rc);
        return false;
    }
    ++m_videoFrames;
    return true;
}

namespace {

// Sums squared differences over a w by h plane whose two sides may have different strides; each
// row is summed in 64-bit integers, then added to a double.
double PlaneSse(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int w, int h)
{
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* ra = a + size_t(y) * strideA;
        const uint8_t* rb = b + size_t(y) * strideB;
        int64_t row = 0;
        for (int x = 0; x < w; ++x) {
            const int d = int(ra[x]) - int(rb[x]);
            row += d * d;
        }
        sum += double(row);
    }
    return sum;
}

}  // namespace

// Sends the encoder's packets to the file and to the check decoder.
static bool DrainVideo(CExportMuxer::Impl& im, bool flush, std::string& error, int64_t& frames);

// The input is YUV 4:2:0 planes back to back: Y is w by h, then U and V are each (w+1)/2 by
// (h+1)/2. E.g. 641x481 gives 321x241 chroma planes and 308321 + 2 * 77361 bytes.
bool CExportMuxer::WritePicture(const uint8_t* planar, int64_t ptsMs, int64_t durationMs)
{
    if (!m->oc || m->streams.video != ExportVideo::EncodeH264) {
        m_error = "no encoded pictures in this export";
        return false;
    }
    if (!WriteHeaderOnce(m->oc, m->headerWritten, m_error))
        return false;
    int64_t pts = ptsMs;
    if (m->lastVideoDts != INT64_MIN && pts <= m->lastVideoDts)
        pts = m->lastVideoDts + 1;
    m->lastVideoDts = pts;

    const int w = m->streams.width, h = m->streams.height;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    // The encoder may still hold a reference to the previous buffer; this gives a fresh one if so.
    if (av_frame_make_writable(m->frame) < 0) {
        m_error = "out of memory";
        return false;
    }
    const uint8_t* src[3] = {planar, planar + size_t(w) * h, planar + size_t(w) * h + size_t(cw) * ch};
    const int pw[3] = {w, cw, cw}, ph[3] = {h, ch, ch};
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < ph[p]; ++y)
            std::copy(src[p] + size_t(y) * pw[p], src[p] + size_t(y) * pw[p] + pw[p],
                      m->frame->data[p] + size_t(y) * m->frame->linesize[p]);
    }
    // Keyed by the adjusted pts, which is also the pts the check decoder reports for this picture.
    m->pending[pts].assign(planar, planar + size_t(w) * h + 2 * size_t(cw) * ch);
    m->frame->pts = pts;
    // The encoder's packets come out later than their pictures go in, so each duration is looked
    // up again by pts in DrainVideo.
    m->durations[pts] = std::max<int64_t>(durationMs, 1);
    const int rc = avcodec_send_frame(m->venc.p, m->frame);
    if (rc < 0) {
        m_error = "libx264: " + AvError(rc);
        return false;
    }
    return DrainVideo(*m, false, m_error, m_videoFrames);
}

// Takes every picture the check decoder has ready; those with a pts still in pending are compared
// with their source and dropped from pending, the rest are ignored.
static bool CompareDecoded(CExportMuxer::Impl& im)
{
    AVCodecContext* d = im.vdec.p;
    while (avcodec_receive_frame(d, im.decoded) == 0) {
        // In ms, since the decoder was told its packet time base is kMs and gets the packets
        // before they are rescaled.
        const int64_t pts = im.decoded->best_effort_timestamp;
        auto it = im.pending.find(pts);
        if (it != im.pending.end()) {
            const int w = im.streams.width, h = im.streams.height;
            const int cw = (w + 1) / 2, ch = (h + 1) / 2;
            const uint8_t* s = it->second.data();
            im.sse += PlaneSse(s, w, im.decoded->data[0], im.decoded->linesize[0], w, h);
            im.sse += PlaneSse(s + size_t(w) * h, cw, im.decoded->data[1], im.decoded->linesize[1], cw, ch);
            im.sse += PlaneSse(s + size_t(w) * h + size_t(cw) * ch, cw, im.decoded->data[2],
                               im.decoded->linesize[2], cw, ch);
            im.samplesCompared += double(w) * h + 2.0 * cw * ch;
            im.pending.erase(it);
        }
        av_frame_unref(im.decoded);
    }
    return true;
}

// Each packet goes to the check decoder before the write, because av_interleaved_write_frame takes
// the packet's data and leaves the packet blank.
static bool DrainVideo(CExportMuxer::Impl& im, bool flush, std::string& error, int64_t& frames)
{
    // A null frame tells the encoder that no pictures follow, so it hands out all it still holds.
    if (flush)
        avcodec_send_frame(im.venc.p, nullptr);
    AVPacket* pkt = im.packet;
    for (;;) {
        av_packet_unref(pkt);
        const int rc = avcodec_receive_packet(im.venc.p, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            error = "libx264: " + AvError(rc);
            return false;
        }
        // If the decoder refuses a packet, that picture is not compared.
        if (avcodec_send_packet(im.vdec.p, pkt) == 0)
            CompareDecoded(im);
        if (auto it = im.durations.find(pkt->pts); it != im.durations.end()) {
            pkt->duration = it->second;
            im.durations.erase(it);
        }
        // Rescaled from ms to the stream's base, which the header may have changed.
        av_packet_rescale_ts(pkt, kMs, im.video->time_base);
        pkt->stream_index = im.video->index;
        const int wrc = av_interleaved_write_frame(im.oc, pkt);
        if (wrc < 0) {
            error = "cannot write a picture: " + AvError(wrc);
            return false;
        }
        ++frames;
    }
    // After the encoder is empty, the decoder is flushed so the last pictures are compared too.
    if (flush) {
        avcodec_send_packet(im.vdec.p, nullptr);
        CompareDecoded(im);
    }
    return true;
}

// Encodes whole AAC frames from the FIFO (all that is left when flushing).
static bool DrainAudio(CExportMuxer::Impl& im, bool flush, std::string& error)
{
    AVCodecContext* e = im.aenc.p;
    AVPacket* pkt = im.packet;
    // 1024 samples per frame when the encoder does not report a frame size.
    const size_t frameSize = size_t(e->frame_size > 0 ? e->frame_size : 1024);
    size_t used = 0;
    AVFrame* f = av_frame_alloc();
    if (!f) {
        error = "out of memory";
        return false;
    }
    bool ok = true;
    // Full frames only, unless flushing, when the shorter rest goes too. E.g. 2500 samples and
    // 1024 per frame: two frames, 452 left; a flush also sends the 452.
    while (ok && (im.audioFifo.size() - used >= frameSize || (flush && used < im.audioFifo.size()))) {
        const size_t n = std::min(frameSize, im.audioFifo.size() - used);
        f->nb_samples = int(n);
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = e->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &e->ch_layout);
        if (av_frame_get_buffer(f, 0) < 0) {
            error = "out of memory";
            ok = false;
            break;
        }
        std::copy(im.audioFifo.begin() + used, im.audioFifo.begin() + used + n, reinterpret_cast<float*>(f->data[0]));
        // audioNext counts every sample given, so subtracting those not yet sent gives the first
        // unsent one. E.g. audioNext 5000 and 2500 in the FIFO: the first frame gets pts 2500, the
        // next 3524.
        f->pts = im.audioNext - int64_t(im.audioFifo.size() - used);
        used += n;
        ok = avcodec_send_frame(e, f) >= 0;
        av_frame_unref(f);
        while (ok && avcodec_receive_packet(e, pkt) == 0) {
            av_packet_rescale_ts(pkt, e->time_base, im.audio->time_base);
            pkt->stream_index = im.audio->index;
            ok = av_interleaved_write_frame(im.oc, pkt) >= 0;
        }
    }
    if (ok && flush) {
        avcodec_send_frame(e, nullptr);
        while (ok && avcodec_receive_packet(e, pkt) == 0) {
            av_packet_rescale_ts(pkt, e->time_base, im.audio->time_base);
            pkt->stream_index = im.audio->index;
            ok = av_interleaved_write_frame(im.oc, pkt) >= 0;
        }
    }
    av_frame_free(&f);
    // Sent samples are erased only here, so the pts sum in the loop sees the FIFO's full size.
    im.audioFifo.erase(im.audioFifo.begin(), im.audioFifo.begin() + used);
    if (!ok && error.empty())
        error = "cannot write the sound";
    return ok;
}

// The ms time is turned into a sample position. E.g. 1500 ms at 8000 Hz is 12000. The first call
// sets the track's start there; later blocks follow on from audioNext, so small gaps and overlaps
// are closed up.
bool CExportMuxer::WriteAudio(const int16_t* samples, size_t count, int64_t ptsMs)
{
    if (!m->oc || !m->audio) {
        m_error = "no sound track in this export";
        return false;
    }
    if (!WriteHeaderOnce(m->oc, m->headerWritten, m_error))
        return false;
    const int rate = m->streams.audioRate;
    const int64_t at = ptsMs * rate / 1000;
    std::vector<int16_t> gap;
    if (m_firstAudioMs == INT64_MIN) {
        m_firstAudioMs = ptsMs;
        // Gaps over a tenth of a second are filled, e.g. more than 800 samples at 8000 Hz.
        m->audioNext = at;
    } else if (at - m->audioNext > rate / 10) {
        // A gap in the recording: silence keeps what follows in step.
        gap.assign(size_t(at - m->audioNext), 0);
    }
    // The silence, if any, goes first and takes the same path as the block.
    const struct {
        const int16_t* data;
        size_t n;
    } parts[2] = {{gap.data(), gap.size()}, {samples, count}};
    for (const auto& part : parts) {
        const int16_t* data = part.data;
        const size_t n = part.n;
        if (n == 0)
            continue;
        if (m->streams.pcmAudio) {
            AVPacket* pkt = m->packet;
            av_packet_unref(pkt);
            if (av_new_packet(pkt, int(n * 2)) < 0) {
                m_error = "out of memory";
                return false;
            }
            for (size_t i = 0; i < n; ++i) {
                // Little-endian: low byte first.
                pkt->data[2 * i] = uint8_t(data[i]);
                pkt->data[2 * i + 1] = uint8_t(uint16_t(data[i]) >> 8);
            }
            pkt->pts = pkt->dts = m->audioNext;
            pkt->duration = int64_t(n);
            av_packet_rescale_ts(pkt, AVRational{1, rate}, m->audio->time_base);
            pkt->stream_index = m->audio->index;
            m->audioNext += int64_t(n);
            if (av_interleaved_write_frame(m->oc, pkt) < 0) {
                m_error = "cannot write the sound";
                return false;
            }
        } else {
            // Scaled to floats from -1.0 to just under 1.0.
            for (size_t i = 0; i < n; ++i)
                m->audioFifo.push_back(float(data[i]) / 32768.0f);
            m->audioNext += int64_t(n);
            if (!DrainAudio(*m, false, m_error))
                return false;
        }
        // Counts the filled silence as well as the given samples.
        m_audioSamples += int64_t(n);
    }
    return true;
}

// Order: header (for an export with no writes), flush the encoder, flush the sound, check that
// pictures were written, trailer, close, rename. Any failure goes through Abort, which deletes the
// temporary file.
bool CExportMuxer::Finish()
{
    if (!m->oc) {
        m_error = "not open";
        return false;
    }
    // For copies the count is already final; encoded pictures may still sit in the encoder, so
    // their count is checked after the flush.
    if (m_videoFrames == 0 && m->streams.video != ExportVideo::EncodeH264) {
        m_error = "no pictures to export";
        Abort();
        return false;
    }
    bool ok = WriteHeaderOnce(m->oc, m->headerWritten, m_error);
    if (ok && m->venc.p)
        ok = DrainVideo(*m, true, m_error, m_videoFrames);
    if (ok && m->aenc.p)
        ok = DrainAudio(*m, true, m_error);
    if (ok && m_videoFrames == 0) {
        m_error = "no pictures to export";
        ok = false;
    }
    if (ok) {
        const int rc = av_write_trailer(m->oc);
        if (rc < 0) {
            m_error = "cannot finish the file: " + AvError(rc);
            ok = false;
        }
    }
    if (ok) {
        ok = avio_closep(&m->oc->pb) >= 0;
        if (!ok)
            m_error = "cannot close " + m->tempPath;
    }
    // The target name only appears once the file is complete and closed.
    if (ok && std::rename(m->tempPath.c_str(), m->path.c_str()) != 0) {
        m_error = "cannot rename to " + m->path;
        ok = false;
    }
    if (!ok) {
        Abort();
        return false;
    }
    m->finished = true;
    return true;
}

// Closes the output and deletes the temporary file; marking it finished stops the destructor from
// doing it again.
void CExportMuxer::Abort()
{
    if (m->oc && m->oc->pb)
        avio_closep(&m->oc->pb);
    if (!m->tempPath.empty())
        std::remove(m->tempPath.c_str());
    m->finished = true;
}

// E.g. 100 samples with a squared error of 100 give 10 * log10(65025) = 48.1 dB. No error at all
// gives 100, and no compared pictures give 0.
double CExportMuxer::Psnr() const
{
    if (m->samplesCompared <= 0)
        return 0;
    if (m->sse <= 0)
        return 100;
    return 10.0 * std::log10(255.0 * 255.0 * m->samplesCompared / m->sse);
}
