// Display adjustments of the video pane: brightness, contrast, gamma,
// saturation and a de-interlace for display. They act on what is shown
// only, never on decoded frames, hashes, checks or exports.
#pragma once

#include <cstdint>

enum class DisplayDeinterlace : int { None = 0, Blend = 1, LineDouble = 2 };

struct DISPLAY_ADJUST {
    int brightness = 0;    // -100..100: -100 black, 100 white
    int contrast = 100;    // 0..300 percent
    int gamma = 100;       // 20..400: gamma 0.20..4.00 (above 1.00 brightens the mid-tones)
    int saturation = 100;  // 0..300 percent
    DisplayDeinterlace deinterlace = DisplayDeinterlace::None;

    bool operator==(const DISPLAY_ADJUST&) const = default;
    bool Neutral() const { return *this == DISPLAY_ADJUST{}; }
    // Only the tone curves (not the de-interlace) are neutral.
    bool NeutralTones() const;
    // The values clamped to their ranges.
    DISPLAY_ADJUST Clamped() const;
};

// The tone curves as tables over the Yuy2 bytes: luma (brightness,
// contrast, gamma over the video range 16..235) and chroma (saturation
// about 128), and both at once over the 16-bit pairs of a Yuy2 row
// (luma byte low, chroma byte high).
struct ADJUST_TABLES {
    uint8_t luma[256];
    uint8_t chroma[256];
    uint16_t pairs[65536];
};
void BuildAdjustTables(const DISPLAY_ADJUST& adjust, ADJUST_TABLES* tables);

// The adjustments for B, G, R pictures (the drawing fallback): the same
// luma curve over full-range luma, and saturation as the distance of each
// channel from the pixel's luma (256 = unchanged).
struct RGB_ADJUST {
    uint8_t luma[256];
    int saturation256 = 256;
};
void BuildRgbAdjust(const DISPLAY_ADJUST& adjust, RGB_ADJUST* out);
// n B, G, R pixels through the adjustments into 32-bit B, G, R, A (A 255).
void AdjustBgrRow(const RGB_ADJUST& adjust, const uint8_t* bgr, uint32_t* out, int n);
