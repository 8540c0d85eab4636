// DecodeVideoFrame: codec id to decoder path, fallback flag to output buffer.
// Part of the playback thread's video side (app/video).
#include "app/video/decode_dispatch.h"

#include "platform/last_error.h"

CVideoDecodeDispatch::CVideoDecodeDispatch(const std::atomic<int>* renderFallback,
                                           size_t bufferSize)
    : m_renderFallback(renderFallback), m_bufferSize(bufferSize) {}

void CVideoDecodeDispatch::SetRenderFallbackFlag(const std::atomic<int>* renderFallback) {
    m_renderFallback = renderFallback;
}

bool CVideoDecodeDispatch::IsVideoCodec(int codec) {
    switch (codec) {
    case 2: case 4: case 5: case 6: case 7: case 8:
        return true;
    default:
        return false;
    }
}

bool CVideoDecodeDispatch::RegisterPath(int codec, CVideoDecodePath* path) {
    if (!IsVideoCodec(codec))
        return false;
    m_paths[codec] = path;
    return true;
}

CVideoDecodePath* CVideoDecodeDispatch::PathFor(int codec) const {
    return IsVideoCodec(codec) ? m_paths[codec] : nullptr;
}

uint32_t CVideoDecodeDispatch::DecodeVideoFrame(uint8_t* fallbackBuffer, uint8_t* renderBuffer,
                                                const uint8_t* data, size_t length, int codec,
                                                PICTURE_SIZE* size, int hintWidth, int hintHeight) {
    PICTURE_SIZE decoded;
    uint32_t result = 0;
    if (IsVideoCodec(codec)) {
        CVideoDecodePath* path = m_paths[codec];
        if (!path) {
            SetLastError(DECODE_NO_DECODER);
        } else {
            // The flag is read once: a switch while this frame is in flight
            // applies from the next frame on.
            const bool fallback = m_renderFallback && m_renderFallback->load() == 1;
            VIDEO_FRAME_REQUEST request;
            request.codec = codec;
            request.data = data;
            request.length = data ? length : 0;
            request.out = fallback ? fallbackBuffer : renderBuffer;
            request.outCapacity = request.out ? m_bufferSize : 0;
            request.fallback = fallback;
            request.hintWidth = hintWidth;
            request.hintHeight = hintHeight;
            result = path->DecodeFrame(request, decoded);
        }
    }
    if (size)
        *size = decoded;
    return result;
}
