// The snapshot's picture preparation and the encoder source with the top-line
// skip.
#include "app/still/snapshot_picture.h"

#include <cstring>

#include "app/clipfiles/frame_header.h"
#include "app/still/still_convert.h"

bool IsFieldPictureSize(int w, int h)
{
    return (ClassifyResolution(uint32_t(w), uint32_t(h)) & (0x08 | 0x20 | 0x100)) != 0;
}

bool IsWidePictureSize(int w, int h)
{
    return (ClassifyResolution(uint32_t(w), uint32_t(h)) & RESOLUTION_WIDE_MASK) != 0;
}

bool CSnapshotPicture::Create()
{
    for (auto* b : {&m_planar, &m_bgr, &m_preview, &m_scratch}) {
        if (!*b) {
            *b = MakeZeroedBuffer(PICTURE_BUFFER_SIZE);
            if (!*b)
                return false;
        }
    }
    return true;
}

bool CSnapshotPicture::Prepare(const uint8_t* held, int w, int h, PictureFormat format)
{
    m_ready = false;
    if (!held || !m_planar || !StillPictureFits(w, h))
        return false;
    uint8_t* bgr = m_bgr.get();
    if (format == PictureFormat::Yuy2) {
        // The scratch buffer holds the copy of the held picture.
        std::memcpy(m_scratch.get(), held, static_cast<size_t>(w) * h * 2);
        Yuy2ToBgr24(m_scratch.get(), bgr, w, h);
        FlipVertical(w, h, bgr);
    } else if (format == PictureFormat::Bgr24) {
        std::memcpy(bgr, held, static_cast<size_t>(w) * h * 3);
    } else {
        return false;
    }
    if (IsFieldPictureSize(w, h)) {
        const int doubled = DoubleFieldLines(bgr, m_scratch.get(), w, h);
        if (doubled == 0)
            return false;
        h = doubled;
    }
    Bgr24ToPlanar420(bgr, m_planar.get(), w, h);

    const size_t row = static_cast<size_t>(w) * 3;
    m_previewWidth = w;
    m_previewHeight = h;
    if (IsWidePictureSize(w, h)) {
        // Letterbox to 4:3 between black bars.
        const int tall = h * 4 / 3;
        std::memset(m_preview.get(), 0, row * tall);
        std::memcpy(m_preview.get() + row * ((tall - h) / 2), bgr, row * h);
        m_previewHeight = tall;
    } else {
        std::memcpy(m_preview.get(), bgr, row * h);
    }
    m_width = w;
    m_height = h;
    m_ready = true;
    return true;
}

JPEG_SOURCE CSnapshotPicture::Source() const
{
    JPEG_SOURCE s;
    if (!m_ready)
        return s;
    const uint32_t w = static_cast<uint32_t>(m_width);
    uint32_t h = static_cast<uint32_t>(m_height);
    s.width = w;
    s.y = m_planar.get();
    s.cb = s.y + static_cast<size_t>(w) * h;
    s.cr = s.cb + static_cast<size_t>(w / 2) * (h / 2);
    s.strideY = w;
    s.strideCb = s.strideCr = w / 2;
    const uint32_t skip = h == 288 ? 2 : h == 576 ? 4 : 0;
    if (skip != 0) {
        h = (h - skip) & ~1u;
        s.y += static_cast<size_t>(skip) * w;
        s.cb += static_cast<size_t>(skip / 2) * (w / 2);
        s.cr += static_cast<size_t>(skip / 2) * (w / 2);
    }
    s.height = h;
    return s;
}
