// The export and AVI steps' frame preparation and decode, without pacing,
// audio or rendering, for the headless tool.
#include "app/walk/frame_decode_loop.h"

#include <algorithm>
#include <cstring>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/codec_id.h"

// The three buffers are allocated and zeroed once; Restart and Start keep them.
CFrameDecodeLoop::CFrameDecodeLoop(PictureFormat format)
    : m_format(format),
      m_payload(MakeZeroedBuffer(PICTURE_BUFFER_SIZE)),
      m_render(MakeZeroedBuffer(PICTURE_BUFFER_SIZE)),
      m_fallback(MakeZeroedBuffer(PICTURE_BUFFER_SIZE))
{
    Restart();
}

void CFrameDecodeLoop::Restart()
{
    Start(nullptr);
}

void CFrameDecodeLoop::RestartKeepingBridge()
{
    // The bridge is released from the old decoders before Start destroys them; with no decoders
    // yet, this acts as Restart.
    Start(m_decoders ? m_decoders->H264().ReleaseBridge() : nullptr);
}

void CFrameDecodeLoop::Start(HEXAVO_HANDLE h264Bridge)
{
    // The old decoders are destroyed before the new ones are built.
    m_decoders.reset();
    m_decoders = std::make_unique<CVideoDecoders>(h264Bridge);
    m_decoders->SelectFormat(m_format);
    m_started = false;
    m_aviHasInfo = false;
    // Width() and Height() read 0 until a frame decodes.
    m_size = PICTURE_SIZE{};
}

CFrameDecodeLoop::~CFrameDecodeLoop() = default;

int CFrameDecodeLoop::CodecOf(const FRAME_RECORD& record)
{
    return PayloadCodec(record.header.codecName, record.family);
}

FrameOutcome CFrameDecodeLoop::DecodeRecord(const FRAME_RECORD& record)
{
    // The payload sits in a buffer that is zero beyond it, as in playback;
    // the coded length may run past the payload into those zeros.
    const size_t payloadLength = std::min<size_t>(record.payloadLength, PICTURE_BUFFER_SIZE);
    // Both lengths are capped at the buffer size, so the copy and the decode stay inside
    // m_payload.
    const size_t codedLength = std::min<size_t>(record.header.codedLength, PICTURE_BUFFER_SIZE);
    if (payloadLength)
        std::memcpy(m_payload.get(), record.payload, payloadLength);
    // Zero up to 64 bytes past the coded length too, as playback clears it
    // (the family-2 preparation reverses the words of the prefix as well).
    const size_t clean = std::min<size_t>(std::max(payloadLength, codedLength) + 64, PICTURE_BUFFER_SIZE);
    // For example, with payload 1000 and coded length 1200, clean is 1264 and bytes 1000 to 1263
    // are zeroed.
    std::memset(m_payload.get() + payloadLength, 0, clean - payloadLength);

    const int codec = CodecOf(record);
    const PREPARED_FRAME frame =
        m_decoders->PrepareExportFrame(codec, record.header, m_payload.get(), codedLength);
    // Until the first key frame, records return Waiting without being decoded.
    if (!m_started) {
        if (!frame.key)
            return FrameOutcome::Waiting;
        m_started = true;
    }
    m_size = PICTURE_SIZE{};
    const uint32_t result =
        m_decoders->DecodeVideoFrame(m_fallback.get(), m_render.get(), frame.data, frame.length,
                                    codec, &m_size, frame.hintWidth, frame.hintHeight);
    // A zero result means failure, and clearing m_started makes the next records wait for a key
    // frame again.
    if (result == 0) {
        m_started = false;
        return FrameOutcome::Failed;
    }
    return FrameOutcome::Decoded;
}

STREAM_HEADERS CFrameDecodeLoop::TakeStreamHeaders(const FRAME_RECORD& record)
{
    // The first Restart makes the record decode in fresh decoders, and its outcome is ignored; the
    // second Restart drops its picture and state, keeping only the headers set again.
    Restart();
    DecodeRecord(record);
    const STREAM_HEADERS headers = GetStreamHeaders();
    Restart();
    SetStreamHeaders(headers);
    return headers;
}

STREAM_HEADERS CFrameDecodeLoop::GetStreamHeaders() const
{
    STREAM_HEADERS headers;
    m_decoders->GetStreamHeaders(headers);
    return headers;
}

FrameOutcome CFrameDecodeLoop::DecodeAviChunk(uint8_t* chunk, size_t size, int variant,
                                              uint32_t checkBlockSize)
{
    AVI_PREPARED_FRAME frame;
    const AviFramePrep prep = PrepareAviFrame(chunk, size, variant, checkBlockSize, false, &frame);
    // LastAviInfo reads m_aviInfo only through this flag, so copying the info on a failed
    // preparation shows nothing.
    m_aviHasInfo = prep == AviFramePrep::Ready && frame.parsed.hasInfo;
    m_aviInfo = frame.parsed.info;
    // AVI chunks do not use m_started: every ready chunk is decoded.
    if (prep != AviFramePrep::Ready)
        return FrameOutcome::NoPicture;
    m_size = PICTURE_SIZE{};
    if (m_decoders->DecodeVideoFrame(m_fallback.get(), m_render.get(), frame.picture, frame.length,
                                    frame.codec, &m_size, 0, 0) == 0)
        return FrameOutcome::Failed;
    return FrameOutcome::Decoded;
}

const uint8_t* CFrameDecodeLoop::Picture() const
{
    // The picture lies in whichever buffer the decoders last chose.
    return m_decoders->FallbackSelected() ? m_fallback.get() : m_render.get();
}

size_t CFrameDecodeLoop::PictureSize() const
{
    return PictureBytes(m_format, static_cast<int>(m_size.width), static_cast<int>(m_size.height));
}
