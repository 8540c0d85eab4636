// CH264Decoder: finds where a frame's decoding starts, follows the SPS
// picture size and the frame numbers, calls the hexavo bridge and converts
// its picture. Every operation runs under the decoder's re-entrant lock.
#include "app/video/h264/h264_decoder.h"

#include <cstdint>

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
        m_bridgeUsed = false;
        m_bridgeFed = false;
        SetStuffing(m_stuffing);
    }
    SetLastError(DECODE_OK);
    return true;
}

HEXAVO_HANDLE CH264Decoder::ReleaseBridge()
{
    if (!m_lock.IsValid())
        return nullptr;
    ObjectLockGuard guard(m_lock);
    HEXAVO_HANDLE bridge = m_bridge;
    m_bridge = nullptr;
    hexavo_reset_decoder(bridge);
    Destroy();
    return bridge;
}

bool CH264Decoder::CreateFrom(HEXAVO_HANDLE bridge)
{
    if (!bridge)
        return Create();
    if (!m_lock.IsValid()) {
        hexavo_delete_decoder(bridge);
        return Fail(m_lock.GetError());
    }
    ObjectLockGuard guard(m_lock);
    if (m_bridge)
        hexavo_delete_decoder(m_bridge);
    m_bridge = bridge;
    m_bridgeUsed = false;
    m_bridgeFed = false;
    m_bridgeWidth = 0;
    m_bridgeHeight = 0;
    SetStuffing(m_stuffing);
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
    // Frees the pictures now; the next key frame still gets a new bridge.
    if (m_bridge)
        hexavo_flush_decoder(m_bridge);
    m_bridgeUsed = m_bridgeUsed || m_bridgeFed;
    ResetState();
    m_frameNumBits = 4;
    m_lastFrameNum = 0;
}

bool CH264Decoder::RenewBridge()
{
    ObjectLockGuard guard(m_lock);
    // A flush does not bring libavcodec's decoder back to a new one's state:
    // after a CAVLC slice that broke off mid-macroblock the next IDR decodes
    // differently, and what SEI told it, the output delay it settled on and
    // the parameter sets of other ids stay. Only a bridge that has decoded
    // no slice is taken as new.
    if (m_bridge && !m_bridgeUsed)
        return true;
    const int stream = m_streamNumber;
    Destroy();
    m_streamNumber = stream;
    return Create();
}

void CH264Decoder::GetStreamHeaders(STREAM_HEADERS& into) const
{
    ObjectLockGuard guard(m_lock);
    m_headers.Get(into);
}

void CH264Decoder::SetStreamHeaders(const STREAM_HEADERS& headers)
{
    ObjectLockGuard guard(m_lock);
    m_headers.Set(headers);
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
        m_bridgeUsed = m_bridgeUsed || m_bridgeFed;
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
    const bool idr = hasSlice && nal.type == 5;
    const size_t sliceOffset = nal.offset;
    if (!nal.found) {
        nal = FindNal(data, length, kNalTypes1To8);
        if (!nal.found)
            return Fail(DECODE_REJECTED);
    } else if (idr) {
        nal = FindNal(data, length, kNalTypes1To8);  // parameter sets in front of the IDR slice
    }
    data += nal.offset;
    length -= nal.offset;
    const size_t firstSlice = sliceOffset - nal.offset;
    const uint8_t* payload = data + 4;  // after 00 00 01 and the NAL header
    const size_t payloadLength = length - 4;

    // A key frame that starts decoding (after a resync, or with a new
    // picture size) gets a bridge that decodes as a new one.
    bool renew = m_resync && idr;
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
                renew = true;
                m_width = sps.width;
                m_height = sps.height;
            }
        }
    }
    if (renew) {
        const int width = m_width, height = m_height;
        if (!RenewBridge())
            return false;
        m_bridgeWidth = m_width = width;
        m_bridgeHeight = m_height = height;
        m_streamNumber = streamNumber;
        m_failures = 0;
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

    // A new bridge gets the kept SPS and PPS the key frame lacks: the SPS in
    // front, the PPS in front of its first slice (after its own SPS).
    const uint8_t* sent = data;
    size_t sentLength = length;
    if (idr && !m_bridgeUsed) {
        m_headers.Missing(data, length, m_missingSps, m_missingPps);
        if (!m_missingSps.empty() || !m_missingPps.empty()) {
            m_joined.assign(m_missingSps.begin(), m_missingSps.end());
            m_joined.insert(m_joined.end(), data, data + firstSlice);
            m_joined.insert(m_joined.end(), m_missingPps.begin(), m_missingPps.end());
            m_joined.insert(m_joined.end(), data + firstSlice, data + length);
            sent = m_joined.data();
            sentLength = m_joined.size();
        }
    }
    if (sentLength > static_cast<size_t>(INT32_MAX))
        return Fail(DECODE_MALFORMED);
    m_headers.Note(data, length);
    if (idr && nal.type != 7) {
        // Frame numbers follow the SPS that the IDR's PPS names.
        const int bits = m_headers.FrameNumBitsFor(data + firstSlice + 4, length - firstSlice - 4);
        if (bits > 0)
            m_frameNumBits = bits;
    }
    // Parameter sets and SEI alone leave the bridge as new as it was.
    m_bridgeUsed = m_bridgeUsed || hasSlice;
    m_bridgeFed = true;
    PICTURE_PLANES picture;
    int result = hexavo_decode_frame(m_bridge, &picture, sent, static_cast<int>(sentLength));
    if (result > 0) {
        if (m_width == 0) {  // started without an SPS of its own
            m_width = picture.width;
            m_height = picture.height;
        }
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
