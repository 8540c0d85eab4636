// CYuy2Surface: YUY2ToARGB then ARGBScale.
#include "app/render/yuy2_surface.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>

int CYuy2Surface::Init(CPaneImage* pane)
{
    m_pane = pane;
    m_lastPane = pane;
    m_paneLeftAt = 0;
    return pane && pane->Width() > 0 && pane->Height() > 0 ? 1 : 0;
}

int CYuy2Surface::InitWithoutWindow()
{
    return Init(m_lastPane);
}

void CYuy2Surface::DestroyDDraw()
{
    // The conversion buffer stays: every open re-initialises the surface,
    // and its first picture would take and touch it anew.
    m_pane = nullptr;
}

int CYuy2Surface::Render(const PANE_RECT& dst, const PANE_RECT& src, const uint8_t* yuy2, int w,
                         int h)
{
    if (!m_pane || !yuy2 || w <= 0 || h <= 0)
        return 0;
    if (src.left < 0 || src.top < 0 || src.right > w || src.bottom > h || src.Width() <= 0 ||
        src.Height() <= 0 || src.left % 2)
        return 0;
    const int sw = src.Width(), sh = src.Height();
    const size_t need = size_t(sw) * size_t(sh) * 4;
    if (m_argb.size() < need)
        m_argb.resize(need);
    const uint8_t* first = yuy2 + size_t(src.top) * size_t(w) * 2 + size_t(src.left) * 2;
    if (libyuv::YUY2ToARGB(first, w * 2, m_argb.data(), sw * 4, sw, sh) != 0)
        return 0;
    int ok = 0;
    m_pane->Draw([&](uint8_t* pixels, int stride, int pw, int ph) {
        PANE_RECT d = dst;
        if (d.left < 0 || d.top < 0 || d.right > pw || d.bottom > ph || d.Width() <= 0 ||
            d.Height() <= 0)
            return;
        uint8_t* out = pixels + size_t(d.top) * size_t(stride) + size_t(d.left) * 4;
        ok = libyuv::ARGBScale(m_argb.data(), sw * 4, sw, sh, out, stride, d.Width(), d.Height(),
                               libyuv::kFilterBilinear) == 0;
    });
    return ok;
}

int CYuy2Surface::RenderView(const VIEW_SETTINGS& view, const PANE_RECT&, const PANE_RECT& src,
                             const uint8_t* yuy2, int w, int h)
{
    if (!m_pane)
        return 0;
    int ok = 0;
    // The area from the pane's size under its lock: a resize in between
    // cannot make it stale.
    m_pane->DrawCounted([&](uint8_t* pixels, int stride, int pw, int ph, uint64_t changes) {
        const PANE_RECT area{0, 0, pw - 2, ph - 2};
        // Untouched since the scaler's last draw: its black borders stand.
        const bool kept = m_paneLeftAt != 0 && changes == m_paneLeftAt;
        ok = m_scaler.Draw(view, src, yuy2, w, h, pixels, stride, pw, ph, area, kept);
        m_paneLeftAt = ok ? changes + 1 : 0;
        return ok ? m_scaler.Changed() : PANE_RECT{};
    });
    return ok;
}
