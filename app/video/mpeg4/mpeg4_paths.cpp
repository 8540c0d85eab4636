// Codec 2 and codec 7 paths of the decoder dispatch over CMpeg4Decoder.
#include "app/video/mpeg4/mpeg4_paths.h"

#include <cstdlib>

#include "platform/last_error.h"

namespace {

// The largest multi-stream output: 704 x 576 Bgr24.
constexpr size_t kMultiStreamOutput = 704 * 576 * 3;

}  // namespace

CMpeg4MultiStreamPath::CMpeg4MultiStreamPath(CMpeg4Decoder& first)
    : m_decoder(first), m_work(static_cast<uint8_t*>(std::aligned_alloc(16, MPEG4_WORK_BUFFER_SIZE)))
{
}

CMpeg4MultiStreamPath::~CMpeg4MultiStreamPath()
{
    std::free(m_work);
}

uint32_t CMpeg4MultiStreamPath::DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size)
{
    bool ok = false;
    if (!m_work) {
        SetLastError(ERROR_OUT_OF_MEMORY);
    } else if (!request.out || request.outCapacity < kMultiStreamOutput) {
        SetLastError(DECODE_MALFORMED);
    } else {
        ok = m_decoder.DecodeMultiStream(request.out, request.data, request.length, m_work, true);
    }
    size.width = static_cast<uint32_t>(m_decoder.CompositeWidth());
    size.height = static_cast<uint32_t>(m_decoder.CompositeHeight());
    return ok ? 1 : 0;
}

uint32_t CMpeg4PlainPath::DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size)
{
    if (!request.data || !CMpeg4Decoder::HasVop(request.data, request.length))
        return 0;
    if (!request.out) {
        SetLastError(DECODE_MALFORMED);
        return 0;
    }
    uint32_t decoded[2] = {0, 0};
    const bool ok = m_decoder.DecodePlain(request.out, decoded, request.data, request.length, request.hintWidth,
                                          request.hintHeight, request.outCapacity);
    size.width = decoded[0];
    size.height = decoded[1];
    return ok ? 1 : 0;
}
