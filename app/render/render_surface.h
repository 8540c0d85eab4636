// CRenderSurface: the render library's four operations. A surface scales a
// packed Yuy2 picture into the video pane. CYuy2Surface is the real one.
#pragma once

#include <cstdint>

#include "app/render/pane_image.h"
#include "app/render/view_scaler.h"

class CRenderSurface {
public:
    virtual ~CRenderSurface() = default;
    // Ready to render into the pane; nonzero on success.
    virtual int Init(CPaneImage* pane) = 0;
    // Ready again on the pane of the last Init (recovery after a failed
    // Render); nonzero on success.
    virtual int InitWithoutWindow() = 0;
    // Shows the source rectangle of the w x h picture (pitch 2w) stretched
    // into the destination rectangle. Nonzero when it was shown.
    virtual int Render(const PANE_RECT& dst, const PANE_RECT& src, const uint8_t* yuy2, int w,
                       int h) = 0;
    // Shows the picture through the view (aspect, zoom, pan, adjustments)
    // into area. This default shows the visible part stretched by Render,
    // for surfaces that cannot do more.
    virtual int RenderView(const VIEW_SETTINGS& view, const PANE_RECT& area, const PANE_RECT& src,
                           const uint8_t* yuy2, int w, int h)
    {
        const VIEW_GEOMETRY g = ComputeViewGeometry(view.state, src.Width(), src.Height(),
                                                    SourceAspect(w, h, src), area.Width(), area.Height());
        if (g.visible.Width() <= 0 || g.visible.Height() <= 0)
            return 0;
        const PANE_RECT dst{area.left + g.visible.left, area.top + g.visible.top, area.left + g.visible.right,
                            area.top + g.visible.bottom};
        return Render(dst, src, yuy2, w, h);
    }
    // Releases what Init set up.
    virtual void DestroyDDraw() = 0;
};
