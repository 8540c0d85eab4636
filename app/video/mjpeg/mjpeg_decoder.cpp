// CMjpegDecoder: lock, bridge calls, RTP/JPEG header parsing, and the
// hand-over of the decoded picture to the output conversion.
#include "app/video/mjpeg/mjpeg_decoder.h"

#include "app/video/mjpeg/jpeg_frame_size.h"
#include "app/video/mjpeg/mjpeg_output.h"
#include "app/video/mjpeg/rtp_jpeg_header.h"
#include "libs/jalvo/jalvo.h"
#include "platform/last_error.h"

#include <climits>

namespace {

int Fail(int status)
{
    SetLastError(status);
    return 0;
}

// Every output format writes at most w*h*3 bytes.
bool FitsOutput(int width, int height, size_t capacity)
{
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 <= capacity;
}

}  // namespace

CMjpegDecoder::~CMjpegDecoder()
{
    Destroy();
}

bool CMjpegDecoder::Create()
{
    if (!m_lock.IsValid()) {
        SetLastError(m_lock.GetError());
        return false;
    }
    ObjectLockGuard guard(m_lock);
    if (!m_handle)
        m_handle = jalvo_create_decoder();
    if (!m_handle) {
        SetLastError(DECODE_NO_DECODER);
        return false;
    }
    SetLastError(DECODE_OK);
    return true;
}

void CMjpegDecoder::Destroy()
{
    ObjectLockGuard guard(m_lock);
    jalvo_delete_decoder(m_handle);
    m_handle = nullptr;
    m_outputFormat.store(FORMAT_PLANAR420);
}

int CMjpegDecoder::Decode(uint8_t* out, const uint8_t* data, int length)
{
    return Decode(out, PICTURE_BUFFER_SIZE, data, length > 0 ? static_cast<size_t>(length) : 0);
}

int CMjpegDecoder::Decode(uint8_t* out, size_t outCapacity, const uint8_t* data, size_t length)
{
    ObjectLockGuard guard(m_lock);
    if (!m_handle)
        return Fail(DECODE_NO_DECODER);
    if (!out || !data || length == 0 || length > static_cast<size_t>(INT_MAX))
        return Fail(DECODE_MALFORMED);
    // A header announcing a picture that cannot fit is refused before
    // libavcodec allocates and decodes it.
    int declaredWidth = 0, declaredHeight = 0;
    if (ReadJpegFrameSize(data, length, &declaredWidth, &declaredHeight) &&
        !FitsOutput(declaredWidth, declaredHeight, outCapacity))
        return Fail(DECODE_MALFORMED);
    PICTURE_PLANES picture;
    if (jalvo_decode_frame(m_handle, &picture, data, static_cast<int>(length)) < 1)
        return Fail(DECODE_REJECTED);
    return Finish(out, outCapacity, picture);
}

int CMjpegDecoder::DecodeRtp(uint8_t* out, const uint8_t* data, int length)
{
    ObjectLockGuard guard(m_lock);
    if (!m_handle)
        return Fail(DECODE_NO_DECODER);
    RTP_JPEG_HEADER header;
    if (!out || length < 0 || !ReadRtpJpegHeader(data, static_cast<size_t>(length), &header))
        return Fail(DECODE_MALFORMED);
    // The header's size is checked before anything reaches the bridge.
    if (!FitsOutput(header.width, header.height, PICTURE_BUFFER_SIZE))
        return Fail(DECODE_MALFORMED);
    if (header.restartInterval >= 0)
        jalvo_set_restart_interval(m_handle, header.restartInterval);
    PICTURE_PLANES picture;
    const int headerSize = static_cast<int>(header.headerSize);
    const int result = jalvo_decode_rtp_frame(m_handle, &picture, header.q, header.width, header.height,
                                              data + headerSize, length - headerSize);
    if (result < 1)
        return Fail(DECODE_REJECTED);
    return Finish(out, PICTURE_BUFFER_SIZE, picture);
}

int CMjpegDecoder::Finish(uint8_t* out, size_t outCapacity, const PICTURE_PLANES& picture)
{
    const int w = picture.width;
    const int h = picture.height;
    // Every format writes at most w*h*3 bytes; the picture must fit the
    // output buffer and the 16-bit halves of the result.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0x7FFF || !FitsOutput(w, h, outCapacity))
        return Fail(DECODE_MALFORMED);
    if (!WriteMjpegPicture(out, picture, m_outputFormat.load()))
        return Fail(DECODE_REJECTED);
    m_width.store(w);
    m_height.store(h);
    SetLastError(DECODE_OK);
    return (h << 16) | w;
}
