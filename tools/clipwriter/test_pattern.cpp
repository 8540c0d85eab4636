// Test pattern drawing: bars, a moving square and seven-segment digits.
#include "tools/clipwriter/test_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Clamps the origin to the picture and trims the size to what fits, fills luma at full resolution,
// then fills U and V at half resolution both ways. Chroma covers rows y/2 to (y+h)/2 and w/2
// samples from x/2, so callers keep x, y, w and h even. For example, x=4 and w=6 fill chroma
// columns 2 to 4.
void FillRect(PlanarPicture& p, int x, int y, int w, int h, uint8_t Y, uint8_t U, uint8_t V)
{
    x = std::max(0, x), y = std::max(0, y);
    // A zero or negative size after trimming means nothing lies inside the picture.
    w = std::min(w, p.width - x), h = std::min(h, p.height - y);
    if (w <= 0 || h <= 0)
        return;
    for (int r = y; r < y + h; ++r)
        std::memset(p.Y() + size_t(r) * p.width + x, Y, size_t(w));
    // Chroma rows hold width/2 samples, matching the plane offsets of PlanarPicture::U() and V().
    const int cw = p.width / 2;
    for (int r = y / 2; r < (y + h) / 2; ++r) {
        std::memset(p.U() + size_t(r) * cw + x / 2, U, size_t(w / 2));
        std::memset(p.V() + size_t(r) * cw + x / 2, V, size_t(w / 2));
    }
}

// Segments a..g of a seven-segment digit.
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Draws a white digit (Y 235, neutral chroma) whose box is s+2t wide and 2s+3t tall. With s=20, t
// is 4, so the box is 28 by 52.
void DrawDigit(PlanarPicture& p, int x, int y, int s, int digit)
{
    // Bit 0x01 is the top bar, 0x02 upper right, 0x04 lower right, 0x08 bottom, 0x10 lower left,
    // 0x20 upper left and 0x40 the middle. The digit 1 (0x06) lights only the two right bars.
    const uint8_t m = kSegments[digit % 10];
    const int t = std::max(2, s / 5);  // stroke
    const int w = s, h = s;            // segment length
    if (m & 0x01) FillRect(p, x + t, y, w, t, 235, 128, 128);
    if (m & 0x02) FillRect(p, x + t + w, y + t, t, h, 235, 128, 128);
    if (m & 0x04) FillRect(p, x + t + w, y + 2 * t + h, t, h, 235, 128, 128);
    if (m & 0x08) FillRect(p, x + t, y + 2 * t + 2 * h, w, t, 235, 128, 128);
    if (m & 0x10) FillRect(p, x, y + 2 * t + h, t, h, 235, 128, 128);
    if (m & 0x20) FillRect(p, x, y + t, t, h, 235, 128, 128);
    if (m & 0x40) FillRect(p, x + t, y + t + h, w, t, 235, 128, 128);
}

}  // namespace

void DrawTestPicture(PlanarPicture& pic, int width, int height, int n, int fps)
{
    pic.width = width;
    pic.height = height;
    // A 4:2:0 picture needs width*height luma bytes plus a quarter of that for each chroma plane.
    // The layers below are drawn in order and each overwrites the ones before it.
    pic.data.assign(size_t(width) * height * 3 / 2, 0);

    // Eight sliding bars (BT.601 limited-range colours).
    static const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16},
                                        {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                        {41, 240, 110},  {16, 128, 128}};
    // An even bar width means each two-pixel strip lies inside one bar. A width of 640 gives 80.
    const int barW = std::max(2, (width / 8) & ~1);
    // The bars move 4 pixels per frame and repeat every eight bars. With barW=80 and n=170, the
    // shift is 680%640=40.
    const int shift = (n * 4) % (barW * 8);
    for (int x = 0; x < width; x += 2) {
        const int bar = ((x + shift) / barW) % 8;
        FillRect(pic, x, 0, 2, height, kBars[bar][0], kBars[bar][1], kBars[bar][2]);
    }
    // A gradient band so that the picture has texture for the encoder.
    for (int r = height * 3 / 4; r < height; ++r) {
        // Only luma is written here, so this band keeps the bar colours. Values stay within
        // 16..235 and move 3 per frame.
        for (int x = 0; x < width; ++x)
            pic.Y()[size_t(r) * width + x] = uint8_t(16 + ((x + r + n * 3) % 220));
    }
    // Bouncing square.
    const int sq = std::max(8, height / 8) & ~1;
    const int span = std::max(1, width - sq);
    // A triangle wave at 8 px per frame. With span=560 and n=100, pos is 800, which folds back to
    // 320.
    int pos = (n * 8) % (2 * span);
    if (pos > span)
        pos = 2 * span - pos;
    FillRect(pic, pos & ~1, height / 2 - sq / 2, sq, sq, 81, 90, 240);

    // Clock mm:ss.ff.
    const int totalFrames = n;
    // Using at least 1 for fps avoids division by zero. With fps 25 and n=1537, secs is 61 and
    // frames is 12, which shows 01:01.12.
    const int secs = totalFrames / std::max(1, fps);
    const int frames = totalFrames % std::max(1, fps);
    const int digits[6] = {secs / 600 % 10, secs / 60 % 10, secs % 60 / 10, secs % 10,
                           frames / 10 % 10, frames % 10};
    const int s = std::max(4, height / 20);
    // One cell is a digit's width, s+2t, plus a gap of t.
    const int cell = s + 3 * std::max(2, s / 5);
    const int x0 = 16, y0 = 16;
    // A black backdrop 8 px beyond six cells and two half cells, with the digit height of 2s+3t.
    FillRect(pic, x0 - 8, y0 - 8, 6 * cell + 3 * cell / 2 + 16, 2 * s + 3 * std::max(2, s / 5) + 16,
             16, 128, 128);
    int x = x0;
    for (int i = 0; i < 6; ++i) {
        DrawDigit(pic, x, y0, s, digits[i]);
        x += cell;
        // After the minutes and seconds, a dot and a half-cell gap.
        if (i == 1 || i == 3) {
            FillRect(pic, x, y0 + s, std::max(2, s / 5), std::max(2, s / 5), 235, 128, 128);
            x += cell / 2;
        }
    }
}

void DrawSourcePicture(const PictureSource& source, PlanarPicture& pic, int width, int height, int n, int fps)
{
    if (source)
        source(pic, width, height, n, fps);
    else
        DrawTestPicture(pic, width, height, n, fps);
}

// Uses absolute sample indices, so calls with first advanced by count join without a break. For
// the first tenth of each second the tone is 2 kHz, otherwise 1 kHz, at amplitude 8000. At 48000
// Hz, samples 0..4799 of each second beep.
void MakeTone(int16_t* out, int count, int64_t first, int sampleRate)
{
    for (int i = 0; i < count; ++i) {
        const int64_t k = first + i;
        const double t = double(k) / sampleRate;
        const bool beep = (k % sampleRate) < sampleRate / 10;
        const double f = beep ? 2000.0 : 1000.0;
        out[i] = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * f * t)));
    }
}
