// CVideoDecoders.
#include "app/video/video_decoders.h"

#include "app/clipfiles/codec_id.h"

CVideoDecoders::CVideoDecoders(HEXAVO_HANDLE h264Bridge)
    : m_dispatch(&m_fallback, PICTURE_BUFFER_SIZE), m_h264Path(m_h264)
{
    m_h264.CreateFrom(h264Bridge);
    m_h264Path.RegisterWith(m_dispatch);
    m_mjpeg.Create();
    m_dispatch.RegisterPath(CODEC_MJPEG, &m_mjpegPath);
    m_mpeg4.RegisterWith(m_dispatch);
    SelectFormat(PictureFormat::Yuy2);
}

CVideoDecoders::~CVideoDecoders() = default;

void CVideoDecoders::SelectFormat(PictureFormat format)
{
    m_format = format;
    m_fallback = format == PictureFormat::Bgr24 ? 1 : 0;
    m_h264.SetOutputFormat(format == PictureFormat::Planar420 ? CH264Decoder::kPlanar420
                           : format == PictureFormat::Bgr24   ? CH264Decoder::kBgr24
                                                              : CH264Decoder::kYuy2);
    // The MPEG-4 decoder's numbers: 0 Yuy2, 1 Bgr24, 2 Planar420.
    m_mpeg4.SetOutputFormat(format == PictureFormat::Planar420 ? 2 : format == PictureFormat::Bgr24 ? 1 : 0);
    m_mjpeg.SetOutputFormat(format == PictureFormat::Planar420 ? CMjpegDecoder::FORMAT_PLANAR420
                            : format == PictureFormat::Bgr24   ? CMjpegDecoder::FORMAT_BGR24
                                                               : CMjpegDecoder::FORMAT_YUY2);
}

void CVideoDecoders::SetFallbackFormats(bool fallback)
{
    SelectFormat(fallback ? PictureFormat::Bgr24 : PictureFormat::Yuy2);
}

PREPARED_FRAME CVideoDecoders::PrepareExportFrame(int codec, const FRAME_HEADER& header,
                                                  uint8_t* payload, size_t length)
{
    PREPARED_FRAME f;
    f.data = payload;
    f.length = length;
    switch (codec) {
    case CODEC_FAMILY4:
        if (m_h264.GetStuffing() != 1)
            m_h264.SetStuffing(1);
        f.key = m_h264.IsKeyFrame(payload, length);
        break;
    case CODEC_FAMILY5:
    case CODEC_H264:
        if (m_h264.GetStuffing() != 0)
            m_h264.SetStuffing(0);
        f.key = m_h264.IsKeyFrame(payload, length);
        break;
    case CODEC_FAMILY2:
    case CODEC_MPEG4:
        return m_mpeg4.Prepare(codec, header, payload, length);
    case CODEC_MJPEG:
        f.key = true;
        break;
    default:
        break;
    }
    return f;
}

uint32_t CVideoDecoders::DecodeVideoFrame(uint8_t* fallbackBuffer, uint8_t* renderBuffer,
                                          const uint8_t* data, size_t length, int codec,
                                          PICTURE_SIZE* size, int hintWidth, int hintHeight)
{
    return m_dispatch.DecodeVideoFrame(fallbackBuffer, renderBuffer, data, length, codec, size,
                                       hintWidth, hintHeight);
}

void CVideoDecoders::Resync(int mode)
{
    m_mpeg4.Resync(mode != 0);
    // A flushed libavcodec H.264 decoder is not provably a new one: the next
    // key frame starts a new bridge (the stream headers are kept).
    m_h264.Restart();
}

void CVideoDecoders::GetStreamHeaders(STREAM_HEADERS& into) const
{
    into = STREAM_HEADERS{};
    m_mpeg4.GetStreamHeaders(into);
    m_h264.GetStreamHeaders(into);
}

void CVideoDecoders::SetStreamHeaders(const STREAM_HEADERS& headers)
{
    m_mpeg4.SetStreamHeaders(headers);
    m_h264.SetStreamHeaders(headers);
}

std::unique_ptr<CVideoFrameDecoder> CreateVideoDecoders()
{
    return std::make_unique<CVideoDecoders>();
}
