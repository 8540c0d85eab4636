// Plain MPEG-4 elementary streams ("MPEG4" frames): VOL size tracking,
// waiting for an intra VOP after damage, every intra VOP on a new bridge,
// and the conversion of the bridge's picture (480- and 576-line pictures
// median-de-interlaced).
#include <cstring>
#include <new>

#include "platform/object_lock.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/mpeg4_decoder.h"
#include "app/video/kernels/kernels.h"
#include "libs/mervo/mervo.h"
#include "platform/last_error.h"

namespace {

// The conversions take widths in steps of 8 and even heights, and every
// output format must fit a picture buffer.
bool PictureFits(int width, int height, size_t capacity)
{
    return width >= 8 && height >= 2 && width % 8 == 0 && height % 2 == 0 &&
           static_cast<size_t>(width) * height * 3 <= capacity;
}

// A VOL whose picture could never fit is refused before libavcodec decodes
// (and conceals) every macroblock of it.
bool DeclaredSizeFits(int width, int height, size_t capacity)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 <= capacity;
}

}  // namespace

bool CMpeg4Decoder::DecodePlain(uint8_t* out, uint32_t size[2], const uint8_t* data, size_t length,
                                int hintWidth, int hintHeight, size_t outCapacity)
{
    size[0] = size[1] = 0;
    if (!m_lock) {
        SetLastError(DECODE_NO_DECODER);
        return false;
    }
    int status;
    {
        ObjectLockGuard guard(*m_lock);
        status = DecodePlainLocked(out, size, data, length, hintWidth, hintHeight, outCapacity);
    }
    SetLastError(status);
    return status == DECODE_OK;
}

int CMpeg4Decoder::DecodePlainLocked(uint8_t* out, uint32_t size[2], const uint8_t* data, size_t length,
                                     int hintWidth, int hintHeight, size_t outCapacity)
{
    // The next multi-stream frame must set up its codec again.
    m_standard = 2;
    m_templateDecoded = false;
    if (!data || FindLastVop(data, length) < 0)
        return DECODE_OUT_OF_SYNC;
    if (length > 0x7FFFFFF0u)
        return DECODE_MALFORMED;

    long vol = FindLastVol(data, length);
    // An I-VOP starts afresh, as a new decoder does: nothing of the stream
    // before it (a damaged picture's concealment included) reaches it, and
    // one without a VOL gets the VOL last seen, as the size hints allow it.
    const bool intra = LastVopCodingType(data, length) == 0;
    if (intra && vol < 0) {
        const long known = FindLastVol(m_knownVol.data(), m_knownVol.size());
        int width = 0, height = 0;
        if (known < 0 || length > 0x7FFFFFF0u - MPEG4_MAX_VOL_COPY ||
            !ParseVolSize(m_knownVol.data() + known, m_knownVol.size() - known, &width, &height) ||
            (hintWidth ? width : 0) != hintWidth || (hintHeight ? height : 0) != hintHeight)
            return DECODE_OUT_OF_SYNC;
        m_joined.assign(m_knownVol.begin(), m_knownVol.end());
        m_joined.insert(m_joined.end(), data, data + length);
        data = m_joined.data();
        length = m_joined.size();
        vol = FindLastVol(data, length);
    }
    if (vol >= 0) {
        int width = 0, height = 0;
        if (!ParseVolSize(data + vol, length - vol, &width, &height))
            return DECODE_MALFORMED;
        if (intra || width != m_volWidth || height != m_volHeight) {
            m_resync = 1;
            if (!RecreateBridge())
                return DECODE_NO_DECODER;
            ffmpeg4_workaround(m_bridge, 1);
        }
        if (!DeclaredSizeFits(width, height, outCapacity)) {
            m_resync = 1;
            return DECODE_MALFORMED;
        }
    } else {
        const int storedWidth = m_volWidth, storedHeight = m_volHeight;
        if (storedWidth == 0 || storedHeight == 0)
            return DECODE_OUT_OF_SYNC;
        if ((hintWidth ? storedWidth : 0) != hintWidth || (hintHeight ? storedHeight : 0) != hintHeight)
            return DECODE_OUT_OF_SYNC;
        if (m_resync)
            return DECODE_OUT_OF_SYNC;
    }
    if (!m_bridge)
        return DECODE_NO_DECODER;
    if (vol >= 0)
        NoteVol(data, length);

    const int r = ffmpeg4_decode_frame(m_bridge, &m_picture, data, static_cast<int>(length));
    if (r <= 0) {
        m_resync = 1;
        return r < 0 ? DECODE_REJECTED : DECODE_MALFORMED;
    }
    if (!PictureFits(m_picture.width, m_picture.height, outCapacity)) {
        m_resync = 1;
        return DECODE_MALFORMED;
    }
    m_resync = 0;
    size[0] = static_cast<uint32_t>(m_picture.width);
    size[1] = static_cast<uint32_t>(m_picture.height);
    m_volWidth = m_picture.width;
    m_volHeight = m_picture.height;
    ConvertPlain(out);
    return DECODE_OK;
}

void CMpeg4Decoder::ConvertPlain(uint8_t* out)
{
    const PICTURE_PLANES& p = m_picture;
    const int w = p.width, h = p.height;
    const int format = m_outputFormat;
    if (format == 2) {
        uint8_t* dst = out;
        for (int r = 0; r < h; ++r, dst += w)
            std::memcpy(dst, p.y + static_cast<ptrdiff_t>(r) * p.strideY, w);
        for (int r = 0; r < h / 2; ++r, dst += w / 2)
            std::memcpy(dst, p.u + static_cast<ptrdiff_t>(r) * p.strideU, w / 2);
        for (int r = 0; r < h / 2; ++r, dst += w / 2)
            std::memcpy(dst, p.v + static_cast<ptrdiff_t>(r) * p.strideV, w / 2);
        return;
    }
    const uint8_t* y = p.y;
    int strideY = p.strideY;
    if (h == 480 || h == 576) {
        const size_t need = static_cast<size_t>(w) * h;
        if (m_scratchSize < need) {
            m_scratch.reset(new (std::nothrow) uint8_t[need]);
            m_scratchSize = m_scratch ? need : 0;
        }
    }
    if ((h == 480 || h == 576) && m_scratch) {
        for (int r = 0; r < h; ++r)
            std::memcpy(m_scratch.get() + static_cast<size_t>(r) * w, p.y + static_cast<ptrdiff_t>(r) * p.strideY, w);
        MedianDeinterlace(m_scratch.get(), w, w, h);
        y = m_scratch.get();
        strideY = w;
    }
    if (format == 1)
        ConvertToBgr24(out, 3 * w, y, p.u, p.v, strideY, p.strideU, w, h);
    else
        ConvertToYuy2(out, 2 * w, y, p.u, p.v, strideY, p.strideU, w, h);
}
