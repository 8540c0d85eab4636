// The snapshot's picture: the held picture (YUY2 or top-row-first BGR24)
// turned into a top-row-first BGR24 picture with field pictures line-doubled,
// its planar 4:2:0 copy for the encoder, and the preview (wide pictures
// letterboxed to 4:3). Prepared once; the GUI's snapshot dialog and
// quorvex-cli both use it.
#pragma once

#include <cstdint>
#include <memory>

#include "app/still/jpeg_encoder.h"
#include "common/picture.h"
#include "common/zeroed_buffer.h"

// Sizes of the system whose pictures are single fields (704, 640 or 720
// wide with 240 or 288 lines) and the wide sizes the preview letterboxes.
bool IsFieldPictureSize(int w, int h);
bool IsWidePictureSize(int w, int h);

class CSnapshotPicture {
public:
    // Allocates the working buffers; false when memory is short.
    bool Create();

    // Prepares from the held picture: Yuy2 (2w bytes a row) or Bgr24 (3w
    // bytes a row), both top row first. False (and nothing ready) for another
    // format, a missing buffer or a size that does not fit the buffers.
    bool Prepare(const uint8_t* held, int w, int h, PictureFormat format);

    bool Ready() const { return m_ready; }
    int Width() const { return m_width; }    // snapshot size
    int Height() const { return m_height; }
    const uint8_t* Bgr() const { return m_bgr.get(); }        // top row first, Width x Height
    const uint8_t* Planar() const { return m_planar.get(); }  // the encoder's input
    int PreviewWidth() const { return m_previewWidth; }
    int PreviewHeight() const { return m_previewHeight; }
    const uint8_t* Preview() const { return m_preview.get(); }

    // The encoder's source: the planar copy less its top lines (2 for 288
    // lines, 4 for 576), the height then made even.
    JPEG_SOURCE Source() const;

private:
    ZeroedBuffer m_planar, m_bgr, m_preview, m_scratch;
    int m_width = 0, m_height = 0;
    int m_previewWidth = 0, m_previewHeight = 0;
    bool m_ready = false;
};
