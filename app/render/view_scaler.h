// CViewScaler: draws a Yuy2 picture into the pane through the view (aspect,
// zoom, pan) and the display adjustments: only the source rows and columns
// on screen are converted (libyuv), then scaled bilinearly, or as blocks
// above kBlockZoom, with the view kernels. Buffers grow to the largest
// size met and are reused: no allocation per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "app/render/display_adjust.h"
#include "app/render/pane_image.h"
#include "app/render/view_geometry.h"
#include "app/render/view_kernels.h"

struct VIEW_SETTINGS {
    VIEW_STATE state;
    DISPLAY_ADJUST adjust;
    bool operator==(const VIEW_SETTINGS&) const = default;
    // The Part's own pane: stretched, not zoomed, not adjusted.
    bool Plain() const { return state == VIEW_STATE{} && adjust.Neutral(); }
};

// The display aspect of the source rectangle src of a w x h picture.
double SourceAspect(int w, int h, const PANE_RECT& src);

class CViewScaler {
public:
    // Draws the src rectangle of the w x h picture (pitch 2w) into the area
    // of the pane pixels (32-bit, stride bytes, pw x ph); every other pane
    // pixel becomes black. False (nothing drawn) on bad rectangles.
    // paneKept: the pixels are as this scaler's last true Draw left them,
    // so black borders of the same place need no fill again.
    bool Draw(const VIEW_SETTINGS& view, const PANE_RECT& src, const uint8_t* yuy2, int w, int h,
              uint8_t* pixels, int stride, int pw, int ph, const PANE_RECT& area, bool paneKept = false);
    // The kernels to use (tests and benchmarks); the active ones by default.
    void SetKernels(const VIEW_KERNEL_SET* kernels) { m_kernels = kernels; }
    const VIEW_GEOMETRY& Geometry() const { return m_geometry; }
    // The pane pixels the last true Draw changed: the picture alone when
    // the borders were left as they were, else the whole pane.
    const PANE_RECT& Changed() const { return m_changed; }

private:
    // Converts source rows [r0, r1] and columns [c0, c0 + cw) into m_argb.
    void Convert(const VIEW_KERNEL_SET& k, const VIEW_SETTINGS& view, const PANE_RECT& src,
                 const uint8_t* yuy2, int w, int h, int r0, int r1, int c0, int cw);
    template <typename T>
    static T* Room(std::vector<T>& v, size_t n)
    {
        if (v.size() < n)
            v.resize(n);
        return v.data();
    }

    const VIEW_KERNEL_SET* m_kernels = nullptr;
    VIEW_GEOMETRY m_geometry;
    ADJUST_TABLES m_tables{};
    DISPLAY_ADJUST m_tablesFor;
    bool m_tablesSet = false;
    std::vector<uint8_t> m_work;      // one adjusted Yuy2 row
    std::vector<uint32_t> m_argb;     // converted source region, one spare column
    int m_argbStride = 0;             // in pixels
    std::vector<int32_t> m_colIdx, m_rowIdx;
    std::vector<uint16_t> m_colFrac, m_rowFrac;
    std::vector<uint32_t> m_rows;     // two horizontally scaled rows
    struct BORDERS {
        const uint8_t* pixels = nullptr;
        int stride = 0, pw = 0, ph = 0;
        PANE_RECT picture;  // pane pixels of the picture; black around it
        bool operator==(const BORDERS&) const = default;
    } m_borders;                      // of the last true Draw
    PANE_RECT m_changed;
};
