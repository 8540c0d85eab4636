// CRenderPath.
#include "app/render/render_path.h"

#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstring>

#include "app/clipfiles/frame_header.h"
#include "common/picture.h"

// The held buffer is allocated once at PICTURE_BUFFER_SIZE; KeepPicture refuses anything larger,
// so it is never resized.
CRenderPath::CRenderPath(CRenderSurface* surface, CPaneImage* pane, std::atomic<int>* renderFallback)
    : m_surface(surface),
      m_pane(pane),
      m_renderFallback(renderFallback),
      m_heldBuffer(new uint8_t[PICTURE_BUFFER_SIZE])
{
}

void CRenderPath::SetFormatListener(std::function<void(bool)> listener)
{
    m_formatListener = std::move(listener);
}

void CRenderPath::ApplyInitResult(int ok)
{
    // Flag 0 selects the surface path and 1 the drawing fallback; the listener gets true on
    // fallback so the decoders switch to Bgr24.
    m_renderFallback->store(ok ? 0 : 1);
    if (m_formatListener)
        m_formatListener(!ok);
}

void CRenderPath::InitRenderer()
{
    m_surface->DestroyDDraw();
    ApplyInitResult(m_surface->Init(m_pane));
}

void CRenderPath::ReinitRenderer()
{
    m_surface->DestroyDDraw();
    ApplyInitResult(m_surface->InitWithoutWindow());
}

int CRenderPath::SourceCrop(int w, int h)
{
    return PalTopCrop(uint32_t(w), uint32_t(h));
}

PANE_RECT CRenderPath::DestinationRect() const
{
    // The destination is the pane's size less 2 in each direction, anchored at 0,0; a pane under 2
    // x 2 yields an empty or negative rectangle.
    return PANE_RECT{0, 0, m_pane->Width() - 2, m_pane->Height() - 2};
}

void CRenderPath::RenderPicture(int w, int h, const uint8_t* bgrPicture,
                                const uint8_t* yuy2Picture, bool keep)
{
    const VIEW_SETTINGS view = View();
    // On the fallback only the Bgr24 picture is read, drawn and held; the Yuy2 pointer is not
    // used.
    if (m_renderFallback->load() == 1) {
        DrawFallback(w, h, bgrPicture, view);
        if (keep)
            KeepPicture(w, h, bgrPicture);
        return;
    }
    // The PAL crop rows are dropped from the top of the source; e.g. 704 x 576 gives the source
    // rectangle 0,3 to 704,576.
    const PANE_RECT src{0, SourceCrop(w, h), w, h};
    auto render = [&](const PANE_RECT& dst) {
        return view.Plain() ? m_surface->Render(dst, src, yuy2Picture, w, h)
                            : m_surface->RenderView(view, dst, src, yuy2Picture, w, h);
    };
    const PANE_RECT dst = DestinationRect();
    int shown = render(dst);
    // The window resized the pane in between: once more on its new size.
    if (!shown && DestinationRect() != dst)
        shown = render(DestinationRect());
    // A render that still fails reinitialises the surface without a window and keeps nothing, so
    // the held picture remains the last one shown.
    if (!shown) {
        ReinitRenderer();
        return;
    }
    if (keep)
        KeepPicture(w, h, yuy2Picture);
}

void CRenderPath::DrawFallback(int w, int h, const uint8_t* bgr, const VIEW_SETTINGS& view)
{
    if (!bgr || w <= 0 || h <= 0)
        return;
    const int crop = SourceCrop(w, h);
    const int rows = h - crop;  // from the top row down
    const PANE_RECT src{0, crop, w, h};
    const DISPLAY_ADJUST& adjust = view.adjust;
    const bool tones = !adjust.NeutralTones();
    m_pane->Draw([&](uint8_t* pixels, int stride, int pw, int ph) {
        // Nearest neighbour over the view's visible rectangle (the Part's
        // stretch when the view is plain), black around it.
        PANE_RECT dst{0, 0, pw - 2, ph - 2};
        // gx, gy, gw, gh is the whole placed picture in pane pixels, which may extend past the
        // pane when zoomed; dst is the part actually drawn.
        double gx = 0, gy = 0, gw = dst.right, gh = dst.bottom;
        if (!view.Plain()) {
            const VIEW_GEOMETRY g =
                ComputeViewGeometry(view.state, w, rows, SourceAspect(w, h, src), pw - 2, ph - 2);
            dst = g.visible;
            gx = g.x, gy = g.y, gw = g.w, gh = g.h;
        }
        dst.left = std::max(dst.left, 0), dst.top = std::max(dst.top, 0);
        dst.right = std::min(dst.right, pw), dst.bottom = std::min(dst.bottom, ph);
        if (gw <= 0 || gh <= 0 || dst.Width() <= 0 || dst.Height() <= 0)
            dst = PANE_RECT{};
        auto paneRow = [&](int y) { return reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride)); };
        // Everything outside dst is filled opaque black, so leftovers of an earlier larger picture
        // or view never remain.
        for (int y = 0; y < ph; ++y) {
            uint32_t* row = paneRow(y);
            if (y < dst.top || y >= dst.bottom) {
                std::fill(row, row + pw, 0xFF000000u);
                continue;
            }
            std::fill(row, row + dst.left, 0xFF000000u);
            std::fill(row + dst.right, row + pw, 0xFF000000u);
        }
        if (dst.Width() <= 0)
            return;
        // The RGB tables are rebuilt only when the adjustments differ from the ones they were last
        // built for.
        if (tones && (!m_rgbAdjustSet || !(m_rgbAdjustFor == adjust))) {
            BuildRgbAdjust(adjust, &m_rgbAdjust);
            m_rgbAdjustFor = adjust;
            m_rgbAdjustSet = true;
        }
        const int dw = dst.Width();
        if (m_fallbackCols.size() < size_t(dw))
            m_fallbackCols.resize(size_t(dw));
        if (m_fallbackRow.size() < size_t(w))
            m_fallbackRow.resize(size_t(w));
        if (adjust.deinterlace == DisplayDeinterlace::Blend && m_fallbackBlend.size() < size_t(w) * 3)
            m_fallbackBlend.resize(size_t(w) * 3);
        // Each destination column maps back through the placement to a source column; e.g. gx = 0,
        // gw = 1408, w = 704 sends column i to i / 2.
        for (int i = 0; i < dw; ++i)
            m_fallbackCols[size_t(i)] = std::clamp(int((dst.left + i - gx) * w / gw), 0, w - 1);
        uint32_t* line = m_fallbackRow.data();
        const size_t pitch = size_t(w) * 3;
        int last = -1;
        for (int y = dst.top; y < dst.bottom; ++y) {
            // sy spans 0..rows-1 over the placed height gh; a row that maps to the same source row
            // as the one above is copied from the pane instead of converted again.
            const int sy = std::clamp(int((y - gy) * rows / gh), 0, rows - 1);
            uint32_t* out = paneRow(y) + dst.left;
            if (sy == last) {
                std::memcpy(out, paneRow(y - 1) + dst.left, size_t(dw) * 4);
                continue;
            }
            last = sy;
            const uint8_t* s = bgr + size_t(sy) * pitch;
            // LineDouble reads the even row of each pair (sy & ~1), so both rows of a pair show
            // the same line; Blend averages row sy with row sy + 1, rounding up, except on the
            // last row.
            if (adjust.deinterlace == DisplayDeinterlace::LineDouble) {
                s = bgr + size_t(sy & ~1) * pitch;
            } else if (adjust.deinterlace == DisplayDeinterlace::Blend && sy + 1 < h) {
                for (size_t i = 0; i < pitch; ++i)
                    m_fallbackBlend[i] = uint8_t((s[i] + s[i + pitch] + 1) >> 1);
                s = m_fallbackBlend.data();
            }
            if (tones) {
                AdjustBgrRow(m_rgbAdjust, s, line, w);
            } else {
                for (int x = 0; x < w; ++x)
                    line[x] = s[3 * x] | uint32_t(s[3 * x + 1]) << 8 | uint32_t(s[3 * x + 2]) << 16 | 0xFF000000u;
            }
            // Nearest neighbour: each destination pixel takes the converted source pixel chosen
            // for its column.
            for (int i = 0; i < dw; ++i)
                out[i] = line[m_fallbackCols[size_t(i)]];
        }
    });
}

void CRenderPath::SetView(const VIEW_SETTINGS& view)
{
    std::lock_guard<std::mutex> lk(m_viewMutex);
    m_view = view;
    // The adjustments are clamped once here, so every reader of View gets values in range.
    m_view.adjust = view.adjust.Clamped();
}

VIEW_SETTINGS CRenderPath::View() const
{
    std::lock_guard<std::mutex> lk(m_viewMutex);
    return m_view;
}

bool CRenderPath::HeldViewFrame(VIEW_FRAME* frame) const
{
    int w = 0, h = 0;
    {
        std::lock_guard<std::mutex> lk(m_heldMutex);
        // Only the dimensions are read under the lock; the frame is worked out after it is
        // released.
        if (!m_held)
            return false;
        w = m_heldW, h = m_heldH;
    }
    const PANE_RECT src{0, SourceCrop(w, h), w, h};
    frame->srcW = src.Width();
    frame->srcH = src.Height();
    frame->aspect = SourceAspect(w, h, src);
    frame->areaW = m_pane->Width() - 2;
    frame->areaH = m_pane->Height() - 2;
    // False also when the crop leaves no rows or the pane is 2 pixels or less in either direction.
    return frame->srcW > 0 && frame->srcH > 0 && frame->areaW > 0 && frame->areaH > 0;
}

void CRenderPath::KeepPicture(int w, int h, const uint8_t* picture)
{
    const bool fallback = m_renderFallback->load() == 1;
    // Bytes per pixel follow the current path, 3 for Bgr24 and 2 for Yuy2; an empty or oversized
    // picture is not kept and any earlier held picture stays.
    const size_t n = size_t(w) * size_t(h) * (fallback ? 3 : 2);
    if (!picture || w <= 0 || h <= 0 || n > PICTURE_BUFFER_SIZE)
        return;
    std::lock_guard<std::mutex> lk(m_heldMutex);
    std::memcpy(m_heldBuffer.get(), picture, n);
    m_held = true;
    m_heldW = w;
    m_heldH = h;
    m_heldFormat = fallback ? HeldFormat::Bgr24 : HeldFormat::Yuy2;
}

bool CRenderPath::HasHeldPicture() const
{
    std::lock_guard<std::mutex> lk(m_heldMutex);
    return m_held;
}

void CRenderPath::DropHeldPicture()
{
    std::lock_guard<std::mutex> lk(m_heldMutex);
    m_held = false;
}

void CRenderPath::RepaintHeldPicture()
{
    std::lock_guard<std::mutex> lk(m_heldMutex);
    if (!m_held)
        return;
    const bool fallback = m_renderFallback->load() == 1;
    // A picture kept in one format cannot be drawn by the other path, so it is dropped when the
    // fallback flag has changed since it was kept.
    if (fallback != (m_heldFormat == HeldFormat::Bgr24)) {
        m_held = false;  // drawn for the other path
        return;
    }
    const uint8_t* pic = m_heldBuffer.get();
    // The held buffer is passed as both pointers because each path reads only its own; keep is
    // false so the buffer is not copied onto itself, and m_heldMutex stays held through the
    // render.
    RenderPicture(m_heldW, m_heldH, pic, pic, false);
}

bool CRenderPath::CopyHeldPicture(std::vector<uint8_t>& out, int* w, int* h,
                                  HeldFormat* format) const
{
    std::lock_guard<std::mutex> lk(m_heldMutex);
    if (!m_held)
        return false;
    const size_t n =
        size_t(m_heldW) * size_t(m_heldH) * (m_heldFormat == HeldFormat::Bgr24 ? 3 : 2);
    out.assign(m_heldBuffer.get(), m_heldBuffer.get() + n);
    *w = m_heldW;
    *h = m_heldH;
    *format = m_heldFormat;
    return true;
}

void CRenderPath::SetIdlePicture(std::vector<uint8_t> pixels, int width, int height)
{
    std::lock_guard<std::mutex> lk(m_idleMutex);
    // A buffer too small for width x height, or a non-positive size, clears the idle picture.
    if (pixels.size() < size_t(width) * size_t(height) * 4 || width <= 0 || height <= 0) {
        m_idle.clear();
        m_idleW = m_idleH = 0;
        return;
    }
    m_idle = std::move(pixels);
    m_idleW = width;
    m_idleH = height;
}

void CRenderPath::PaintIdlePicture()
{
    std::lock_guard<std::mutex> lk(m_idleMutex);
    if (m_idle.empty())
        return;
    m_pane->Draw([&](uint8_t* pixels, int stride, int pw, int ph) {
        // The idle picture is scaled bilinearly into the pane less one pixel each way; a pane
        // under 2 x 2 is left untouched.
        if (pw < 2 || ph < 2)
            return;
        libyuv::ARGBScale(m_idle.data(), m_idleW * 4, m_idleW, m_idleH, pixels, stride, pw - 1,
                          ph - 1, libyuv::kFilterBilinear);
    });
}
