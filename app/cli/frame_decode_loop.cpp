// The export step's frame preparation and decode, without pacing, audio or
// rendering, for the headless tool.
#include "app/cli/frame_decode_loop.h"

#include <algorithm>
#include <cstring>

#include "app/clipfiles/codec_id.h"
#include "app/video/h264/picture_output.h"

CFrameDecodeLoop::CFrameDecodeLoop(PictureFormat format)
    : m_format(format),
      m_dispatch(&m_renderFallback, PICTURE_BUFFER_SIZE),
      m_h264Path(m_h264),
      m_payload(new uint8_t[PICTURE_BUFFER_SIZE]()),
      m_render(new uint8_t[PICTURE_BUFFER_SIZE]()),
      m_fallback(new uint8_t[PICTURE_BUFFER_SIZE]())
{
    // Bgr24 goes to the fallback buffer, as when the drawing fallback is in use.
    m_renderFallback = format == PictureFormat::Bgr24 ? 1 : 0;
    const int h264Format = format == PictureFormat::Planar420 ? CH264Decoder::kPlanar420
                           : format == PictureFormat::Bgr24   ? CH264Decoder::kBgr24
                                                              : CH264Decoder::kYuy2;
    m_h264.Create();
    m_h264.SetOutputFormat(h264Format);
    m_h264Path.RegisterWith(m_dispatch);
}

CFrameDecodeLoop::~CFrameDecodeLoop() = default;

int CFrameDecodeLoop::CodecOf(const FRAME_RECORD& record)
{
    const int named = CodecIdFromName(record.header.codecName);
    return named > 0 ? named : record.family;
}

bool CFrameDecodeLoop::IsKeyFrame(int codec, const uint8_t* data, size_t length)
{
    switch (codec) {
    case CODEC_FAMILY4:
        if (m_h264.GetStuffing() != 1)
            m_h264.SetStuffing(1);
        return m_h264.IsKeyFrame(data, length);
    case CODEC_FAMILY5:
    case CODEC_H264:
        if (m_h264.GetStuffing() != 0)
            m_h264.SetStuffing(0);
        return m_h264.IsKeyFrame(data, length);
    default:
        return false;
    }
}

FrameOutcome CFrameDecodeLoop::DecodeRecord(const FRAME_RECORD& record)
{
    // The payload sits in a buffer that is zero beyond it, as in playback;
    // the coded length may run past the payload into those zeros.
    const size_t payloadLength = std::min<size_t>(record.payloadLength, PICTURE_BUFFER_SIZE);
    const size_t codedLength = std::min<size_t>(record.header.codedLength, PICTURE_BUFFER_SIZE);
    if (payloadLength)
        std::memcpy(m_payload.get(), record.payload, payloadLength);
    if (codedLength > payloadLength)
        std::memset(m_payload.get() + payloadLength, 0, codedLength - payloadLength);

    const int codec = CodecOf(record);
    const bool key = IsKeyFrame(codec, m_payload.get(), codedLength);
    if (!m_started) {
        if (!key)
            return FrameOutcome::Waiting;
        m_started = true;
    }
    m_size = PICTURE_SIZE{};
    const bool hints = codec == CODEC_MPEG4;  // only the plain MPEG-4 path reads them
    const uint32_t result = m_dispatch.DecodeVideoFrame(
        m_fallback.get(), m_render.get(), m_payload.get(), codedLength, codec, &m_size,
        hints ? static_cast<int>(record.header.width) : 0, hints ? static_cast<int>(record.header.height) : 0);
    if (result == 0) {
        m_started = false;
        return FrameOutcome::Failed;
    }
    return FrameOutcome::Decoded;
}

const uint8_t* CFrameDecodeLoop::Picture() const
{
    return m_renderFallback.load() == 1 ? m_fallback.get() : m_render.get();
}

size_t CFrameDecodeLoop::PictureSize() const
{
    return PictureBytes(m_format, static_cast<int>(m_size.width), static_cast<int>(m_size.height));
}
