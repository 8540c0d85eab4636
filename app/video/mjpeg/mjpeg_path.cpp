// Codec 8 in the decode dispatch: a thin adapter over CMjpegDecoder.
#include "app/video/mjpeg/mjpeg_path.h"

uint32_t CMjpegDecodePath::DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size)
{
    const int result = m_decoder.Decode(request.out, request.outCapacity, request.data, request.length);
    size.width = static_cast<uint32_t>(m_decoder.Width());
    size.height = static_cast<uint32_t>(m_decoder.Height());
    return static_cast<uint32_t>(result);
}
