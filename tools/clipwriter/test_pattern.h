// Synthetic source material for test clips: a moving picture with a running
// clock, and a tone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A planar 4:2:0 picture (Y, then U, then V; rows packed).
struct PlanarPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;
    uint8_t* Y() { return data.data(); }
    uint8_t* U() { return data.data() + size_t(width) * height; }
    uint8_t* V() { return U() + size_t(width / 2) * (height / 2); }
};

// Frame n of the pattern: colour bars sliding sideways, a bouncing square
// and the clip time (mm:ss.ff) in large digits. Width and height even.
void DrawTestPicture(PlanarPicture& pic, int width, int height, int n, int fps);

// What draws frame n of a clip; the encoders take one (empty: the pattern).
using PictureSource = std::function<void(PlanarPicture& pic, int width, int height, int n, int fps)>;
// Frame n from source, or from DrawTestPicture when source is empty.
void DrawSourcePicture(const PictureSource& source, PlanarPicture& pic, int width, int height, int n, int fps);

// 16-bit mono samples of a 1 kHz tone (with a short beep every second),
// continuing from sample index first.
void MakeTone(int16_t* out, int count, int64_t first, int sampleRate);
