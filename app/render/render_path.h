// CRenderPath: puts decoded pictures into the video pane, through the render
// surface (Yuy2) or the drawing fallback (Bgr24), keeps the last picture for
// repainting and paints the idle picture. The fallback flag (the window's
// m_bRenderFallback) and the decoders' output formats switch together.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/render/pane_image.h"
#include "app/render/render_surface.h"

enum class HeldFormat { Yuy2, Bgr24 };

class CRenderPath {
public:
    CRenderPath(CRenderSurface* surface, CPaneImage* pane, std::atomic<int>* renderFallback);

    // Told the new fallback flag after every (re)initialisation, so that the
    // decoders produce Yuy2 (false) or Bgr24 (true).
    void SetFormatListener(std::function<void(bool fallback)> listener);

    // Opening a clip: DestroyDDraw, Init on the pane, flag and formats.
    void InitRenderer();
    // After a failed Render: DestroyDDraw, Init without a window, flag and formats.
    void ReinitRenderer();

    // Draws one picture; keep copies it as the held picture once shown.
    // Called with the playback thread's file lock held.
    void RenderPicture(int w, int h, const uint8_t* bgrPicture, const uint8_t* yuy2Picture,
                       bool keep);

    void KeepPicture(int w, int h, const uint8_t* picture);
    bool HasHeldPicture() const;
    void DropHeldPicture();
    // Draws the held copy again (keep off) when it matches the current path;
    // a copy of the other format is dropped.
    void RepaintHeldPicture();
    // Copies the held picture out; false when none is held.
    bool CopyHeldPicture(std::vector<uint8_t>& out, int* w, int* h, HeldFormat* format) const;

    // The idle picture: 32-bit B, G, R, A pixels; empty for none.
    void SetIdlePicture(std::vector<uint8_t> pixels, int width, int height);
    void PaintIdlePicture();

    // Rows lost at the top of PAL pictures: 3 for 704 x 576, 2 for other PAL
    // sizes, else 0.
    static int SourceCrop(int w, int h);
    PANE_RECT DestinationRect() const;

    // The view (aspect, zoom, pan, display adjustments) of the pictures
    // drawn from now on; any thread. The default is the Part's stretched,
    // unadjusted pane. Held pictures and everything outside the pane never
    // pass through it.
    void SetView(const VIEW_SETTINGS& view);
    VIEW_SETTINGS View() const;
    // The view's frame for the held picture in the pane as it is now (the
    // source rectangle, its display aspect, the area); false when no
    // picture is held.
    bool HeldViewFrame(VIEW_FRAME* frame) const;

private:
    void DrawFallback(int w, int h, const uint8_t* bgr, const VIEW_SETTINGS& view);
    void ApplyInitResult(int ok);

    CRenderSurface* m_surface;
    CPaneImage* m_pane;
    std::atomic<int>* m_renderFallback;
    std::function<void(bool)> m_formatListener;

    mutable std::mutex m_heldMutex;
    bool m_held = false;
    int m_heldW = 0, m_heldH = 0;
    HeldFormat m_heldFormat = HeldFormat::Yuy2;
    std::unique_ptr<uint8_t[]> m_heldBuffer;  // 9437185 bytes

    // The fallback's adjustments and buffers, used under the pane's lock;
    // they grow to the largest size met.
    RGB_ADJUST m_rgbAdjust{};
    DISPLAY_ADJUST m_rgbAdjustFor;
    bool m_rgbAdjustSet = false;
    std::vector<int> m_fallbackCols;
    std::vector<uint32_t> m_fallbackRow;   // one source row, converted
    std::vector<uint8_t> m_fallbackBlend;  // two source rows blended

    mutable std::mutex m_viewMutex;
    VIEW_SETTINGS m_view;

    std::mutex m_idleMutex;
    std::vector<uint8_t> m_idle;
    int m_idleW = 0, m_idleH = 0;
};
