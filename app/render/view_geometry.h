// The view transform of the video pane: the picture's display aspect, the
// fit into the pane (fill, true proportions, square samples), zoom about a
// point and a clamped pan. Pure arithmetic in device pixels, no Qt.
#pragma once

#include "app/render/pane_image.h"

enum class AspectMode : int { Fill = 0, True = 1, Square = 2 };

// Display aspect (width / height) of a whole w x h picture as recorded: the
// PAL and NTSC sizes (176..720 wide, 120..576 high) are 4:3 over the active
// 704 (352, 176) samples, so the 720-wide ones are a little wider; every
// other size has square samples.
double DisplayAspect(int w, int h);

// Highest magnification (device pixels per sample); above kBlockZoom the
// samples are shown as blocks (nearest neighbour).
constexpr double kMaxZoom = 16.0;
constexpr double kBlockZoom = 4.0;

// What the user chose: the mode, the zoom over the fitted picture (1 = fit)
// and the source point at the pane's centre (0..1 of the picture).
struct VIEW_STATE {
    AspectMode mode = AspectMode::Fill;
    double zoom = 1.0;
    double centerX = 0.5, centerY = 0.5;
    bool operator==(const VIEW_STATE&) const = default;
};

// Where the picture lands in an area of the pane.
struct VIEW_GEOMETRY {
    // The whole (cropped) picture's rectangle in area pixels; larger than
    // the area when zoomed in.
    double x = 0, y = 0, w = 0, h = 0;
    // Its part inside the area, whole pixels.
    PANE_RECT visible;
    int srcW = 0, srcH = 0;        // the source rectangle's size in samples
    double magnification = 0;      // area pixels per source row
    bool blocks = false;           // nearest neighbour (magnification above kBlockZoom)
};

// The fitted rectangle (zoom 1) of a srcW x srcH source of display aspect
// aspect in an areaW x areaH area, whole pixels, centred.
PANE_RECT FitRect(AspectMode mode, int srcW, int srcH, double aspect, int areaW, int areaH);

// The geometry of state; state's centre is taken as clamped.
VIEW_GEOMETRY ComputeViewGeometry(const VIEW_STATE& state, int srcW, int srcH, double aspect,
                                  int areaW, int areaH);

// The operations keep the state valid: zoom within [1, the zoom of
// kMaxZoom magnification] and the centre clamped so that no border shows
// beside a picture larger than the area.
struct VIEW_FRAME {
    int srcW = 0, srcH = 0;
    double aspect = 4.0 / 3.0;
    int areaW = 0, areaH = 0;
};
double MaxZoom(AspectMode mode, const VIEW_FRAME& f);
void ClampView(VIEW_STATE& state, const VIEW_FRAME& f);
// Sets the zoom keeping the sample under area point (px, py) where it is
// (as far as the clamp allows).
void ZoomAbout(VIEW_STATE& state, const VIEW_FRAME& f, double zoom, double px, double py);
// Moves the picture by (dx, dy) area pixels.
void PanBy(VIEW_STATE& state, const VIEW_FRAME& f, double dx, double dy);
// The zoom that shows one source row per area pixel (1:1).
double OneToOneZoom(AspectMode mode, const VIEW_FRAME& f);
