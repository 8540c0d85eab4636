// CYuy2Surface: converts the Yuy2 source rectangle to 32-bit pixels and
// scales it bilinearly into the pane image (libyuv), or draws it through
// the view (CViewScaler). Works off-screen.
#pragma once

#include <vector>

#include "app/render/render_surface.h"

class CYuy2Surface : public CRenderSurface {
public:
    int Init(CPaneImage* pane) override;
    int InitWithoutWindow() override;
    int Render(const PANE_RECT& dst, const PANE_RECT& src, const uint8_t* yuy2, int w,
               int h) override;
    int RenderView(const VIEW_SETTINGS& view, const PANE_RECT& area, const PANE_RECT& src,
                   const uint8_t* yuy2, int w, int h) override;
    void DestroyDDraw() override;

private:
    CPaneImage* m_pane = nullptr;
    CPaneImage* m_lastPane = nullptr;
    std::vector<uint8_t> m_argb;  // converted source, reused across frames
    CViewScaler m_scaler;
    uint64_t m_paneLeftAt = 0;  // the pane's change count after the scaler's last draw; 0 none
};
