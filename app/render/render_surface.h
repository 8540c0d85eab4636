// CRenderSurface: the render library's four operations. A surface scales a
// packed Yuy2 picture into the video pane. CYuy2Surface is the real one.
#pragma once

#include <cstdint>

#include "app/render/pane_image.h"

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
    // Releases what Init set up.
    virtual void DestroyDDraw() = 0;
};
