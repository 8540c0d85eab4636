// CH264Decoder: finds where a frame's decoding starts, follows the SPS
// picture size and the frame numbers, calls the hexavo bridge and converts
// its picture. Every operation runs under the decoder's re-entrant lock.
#include "app/video/h264/h264_decoder.h"

#include "app/video/h264/h264_syntax.h"
#include "app/video/h264/picture_output.h"
#include "platform/last_error.h"

CH264Decoder::CH264Decoder() { ResetState(); }

CH264Decoder::~CH264Decoder() { Destroy(); }

void CH264Decoder::ResetState()
{
    m_streamNumber = 0;
    m_resync = 1;
    m_width = 0;
    m_height = 0;
    m_failures = 0;
    m_picture = PICTURE_PLANES{};
}

bool CH264Decoder::Fail(int status)
{
    SetLastError(status);
    return false;
}

bool CH264Decoder::Create()
{
    if (!m_lock.IsValid())
        return Fail(m_lock.GetError());
    ObjectLockGuard guard(m_lock);
    if (!m_bridge) {
        m_bridge = hexavo_create_decoder();
        if (!m_bridge)
            return Fail(DECODE_NO_DECODER);
        ++m_createCount;
        SetStuffing(m_stuffing);
    }
    SetLastError(DECODE_OK);
    return true;
}

void CH264Decoder::Destroy()
{
    if (!m_lock.IsValid())
        return;
    ObjectLockGuard guard(m_lock);
    if (m_bridge) {
        hexavo_delete_decoder(m_bridge);
        m_bridge = nullptr;
    }
    m_bridgeWidth = 0;
    m_bridgeHeight = 0;
    ResetState();
}

void CH264Decoder::Restart()
{
    ObjectLockGuard guard(m_lock);
    if (m_bridge)
        hexavo_flush_decoder(m_bridge);
    ResetState();
    m_frameNumBits = 4;
    m_lastFrameNum = 0;
}

void CH264Decoder::SetStuffing(int value)
{
    ObjectLockGuard guard(m_lock);
    if (m_bridge)
        hexavo_set_stuffing(m_bridge, value == 0 ? 1 : 0);
    m_stuffing = value;
}

bool CH264Decoder::IsKeyFrame(const uint8_t* data, size_t length)
{
    ObjectLockGuard guard(m_lock);
    if (m_stuffing == 1 && !StripLengthHeader(data, length))
        return false;
    NAL_POSITION nal = FindNal(data, length, kNalSlices);
    if (!nal.found)
        nal = FindNal(data, length, kNalTypes1To8);
    return nal.found && (nal.type == 5 || nal.type == 7 || nal.type == 8);
}

bool CH264Decoder::HasSlice(const uint8_t* data, size_t length)
{
    ObjectLockGuard guard(m_lock);
    if (m_stuffing == 1 && !StripLengthHeader(data, length))
        return false;
    return FindNal(data, length, kNalSlices).found;
}

bool CH264Decoder::Decode(int streamNumber, uint8_t* out, size_t outCapacity, uint32_t size[2],
                          const uint8_t* data, size_t length, bool checkFrameNumbers)
{
    ObjectLockGuard guard(m_lock);
    size[0] = size[1] = 0;
    if (streamNumber != m_streamNumber) {
        m_resync = 1;
        m_streamNumber = streamNumber;
    }
    if (m_resync) {
        // The next SPS re-creates the bridge decoder.
        m_width = 0;
        m_height = 0;
    }
    if (m_stuffing == 1 && !StripLengthHeader(data, length))
        return Fail(DECODE_MALFORMED);

    NAL_POSITION nal = FindNal(data, length, kNalSlices);
    const bool hasSlice = nal.found;
    if (!nal.found) {
        nal = FindNal(data, length, kNalTypes1To8);
        if (!nal.found)
            return Fail(DECODE_REJECTED);
    } else if (nal.type == 5) {
        nal = FindNal(data, length, kNalTypes1To8);  // parameter sets in front of the IDR slice
    }
    data += nal.offset;
    length -= nal.offset;
    const uint8_t* payload = data + 4;  // after 00 00 01 and the NAL header
    const size_t payloadLength = length - 4;

    if (nal.type == 7) {
        SPS_FIELDS sps;
        // An SPS that does not parse leaves the size alone.
        if (ParseSps(payload, payloadLength, sps)) {
            m_frameNumBits = sps.frameNumBits;
            // A picture that could never be written is refused before the
            // bridge is re-created or decodes anything.
            if (PictureBytes(SelectedFormat(), sps.width, sps.height) > outCapacity) {
                m_resync = 1;
                return Fail(hasSlice ? DECODE_REJECTED : DECODE_MALFORMED);
            }
            if (sps.width != m_width || sps.height != m_height) {
                // A new stream of the size the bridge already has only
                // flushes it: it then decodes as a new one, for far less
                // than a delete and create.
                if (m_bridge && sps.width == m_bridgeWidth && sps.height == m_bridgeHeight) {
                    hexavo_flush_decoder(m_bridge);
                    ResetState();
                } else {
                    Destroy();
                    if (!Create())
                        return false;
                }
                m_bridgeWidth = sps.width;
                m_bridgeHeight = sps.height;
                m_width = sps.width;
                m_height = sps.height;
                m_streamNumber = streamNumber;
                m_failures = 0;
            }
        }
    }
    if (nal.type == 1) {
        if (m_resync)
            return Fail(DECODE_OUT_OF_SYNC);
        if (checkFrameNumbers) {
            int expected = (m_lastFrameNum + 1) & ((1 << m_frameNumBits) - 1);
            if (ReadSliceFrameNum(payload, payloadLength, m_frameNumBits) != expected) {
                m_resync = 1;
                return Fail(DECODE_OUT_OF_SYNC);
            }
        }
    }
    if (!m_bridge)
        return Fail(DECODE_NO_DECODER);

    PICTURE_PLANES picture;
    int result = hexavo_decode_frame(m_bridge, &picture, data, static_cast<int>(length));
    if (result > 0) {
        m_lastFrameNum = picture.frameNum;
        m_resync = 0;
        m_picture = picture;
        if (ConvertPicture(out, outCapacity, size)) {
            SetLastError(DECODE_OK);
            return true;
        }
        result = -1;  // a picture that cannot be written counts as rejected
    }
    const int status = hasSlice && result != 0 ? DECODE_REJECTED : DECODE_MALFORMED;
    if (hasSlice) {
        ++m_failures;
        if (checkFrameNumbers || m_failures > 1)
            m_resync = 1;
    }
    return Fail(status);
}

PictureFormat CH264Decoder::SelectedFormat() const
{
    const int number = m_outputFormat;
    return number == kPlanar420 ? PictureFormat::Planar420
           : number == kBgr24   ? PictureFormat::Bgr24
                                : PictureFormat::Yuy2;
}

bool CH264Decoder::ConvertPicture(uint8_t* out, size_t outCapacity, uint32_t size[2])
{
    ObjectLockGuard guard(m_lock);
    if (!m_picture.y)
        return false;
    if (!WritePicture(m_picture, SelectedFormat(), out, outCapacity, m_scratch))
        return false;
    size[0] = static_cast<uint32_t>(m_picture.width);
    size[1] = static_cast<uint32_t>(m_picture.height);
    return true;
}
