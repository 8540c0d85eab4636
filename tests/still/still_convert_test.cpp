// Still picture conversions: the worked values, row order, line doubling and
// flipping.
#include <gtest/gtest.h>

#include <vector>

#include "app/still/still_convert.h"
#include "common/picture.h"

namespace {

// Filling with 0xEE rather than zero means any byte a conversion leaves untouched stays visibly
// different from a black or zeroed result.
std::vector<uint8_t> Buffer() { return std::vector<uint8_t>(PICTURE_BUFFER_SIZE, 0xEE); }

}  // namespace

TEST(StillConvert, Yuy2WorkedValues)
{
    struct Case { uint8_t y, u, v; uint8_t b, g, r; };
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},       // black
        {235, 128, 128, 255, 255, 255},  // white: 16711890 >> 16 = 255
        {0, 128, 128, 0, 0, 0},        // below black clamps to 0
        {255, 255, 255, 255, 125, 255},  // G: (76310*239 - 25690*127 - 53294*127) >> 16 = 125
        {81, 90, 240, 0, 0, 254},      // R: (76310*65 + 104635*112) >> 16 = 254
    };
    for (const Case& c : cases) {
        // A YUY2 pair is laid out Y0, U, Y1, V; both Ys are equal, so the two BGR pixels written
        // must be identical.
        const uint8_t src[4] = {c.y, c.u, c.y, c.v};
        uint8_t dst[6] = {};
        // Width 2 and height 1 make exactly one pair in one row, so row order plays no part here.
        Yuy2ToBgr24Scalar(src, dst, 2, 1);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{c.b, c.g, c.r, c.b, c.g, c.r}))
            << int(c.y) << " " << int(c.u) << " " << int(c.v);
    }
}

TEST(StillConvert, Yuy2WritesFirstRowLast)
{
    // Row i is grey level 16 + 50 i; the output is bottom row first.
    const int w = 4, h = 3;
    std::vector<uint8_t> src(w * h * 2);
    for (int i = 0; i < h; ++i)
        for (int x = 0; x < w; x += 2) {
            // Two bytes per pixel and x steps by 2, so each step writes one 4-byte pair; chroma
            // 128 cancels the colour terms and leaves B, G and R equal.
            uint8_t* p = &src[(i * w + x) * 2];
            p[0] = p[2] = static_cast<uint8_t>(16 + 50 * i);
            p[1] = p[3] = 128;
        }
    std::vector<uint8_t> dst(w * h * 3);
    // Unlike the worked-value test, this goes through Yuy2ToBgr24 rather than the scalar function
    // by name.
    Yuy2ToBgr24(src.data(), dst.data(), w, h);
    EXPECT_EQ(dst[0], 116);              // source row 2: 76310 * (116 - 16) >> 16 = 116
    EXPECT_EQ(dst[w * 3], 58);           // source row 1: 76310 * (66 - 16) >> 16 = 58
    EXPECT_EQ(dst[(h - 1) * w * 3], 0);  // source row 0: grey 16 is black
}

TEST(StillConvert, Bgr24ToPlanarWorkedValues)
{
    struct Case { uint8_t b, g, r; uint8_t y, u, v; };
    const Case cases[] = {
        {255, 255, 255, 235, 129, 129},  // Y: (220*255 >> 8) + 16; U, V: (2*255 >> 8) + 128
        {0, 0, 0, 16, 128, 128},
        {0, 0, 255, 81, 91, 239},        // Y: (66*255 >> 8) + 16; U: (-37*255 >> 8) + 128; V: (112*255 >> 8) + 128
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> src(2 * 2 * 3);
        for (int i = 0; i < 4; ++i) {
            src[i * 3] = c.b;
            src[i * 3 + 1] = c.g;
            src[i * 3 + 2] = c.r;
        }
        uint8_t dst[6] = {};
        // A 2x2 picture gives a 4-byte Y plane followed by one U and one V byte, exactly the 6
        // bytes of dst; with all four pixels alike, the single chroma pair must equal one pixel's
        // value.
        Bgr24ToPlanar420(src.data(), dst, 2, 2);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.u, c.v}))
            << int(c.b) << " " << int(c.g) << " " << int(c.r);
    }
}

TEST(StillConvert, DoubleFieldLinesAndFlip)
{
    const int w = 704, h = 288;
    std::vector<uint8_t> pic = Buffer(), scratch = Buffer();
    // Row r holds r cast to a byte, so rows 256 to 287 wrap to 0 to 31.
    for (int r = 0; r < h; ++r)
        std::fill(pic.begin() + r * w * 3, pic.begin() + (r + 1) * w * 3, static_cast<uint8_t>(r));
    // Doubling rewrites pic itself and returns the new height, 2 * 288 = 576; row r of the result
    // repeats source row r / 2.
    ASSERT_EQ(DoubleFieldLines(pic.data(), scratch.data(), w, h), 576);
    for (int r = 0; r < 576; ++r)
        ASSERT_EQ(pic[r * w * 3 + 5], static_cast<uint8_t>(r / 2)) << r;
    // After the flip, row 0 holds source row 287, which reads as 287 cast to a byte = 31.
    FlipVertical(w, 576, pic.data());
    for (int r = 0; r < 576; ++r)
        ASSERT_EQ(pic[r * w * 3 + 7], static_cast<uint8_t>((575 - r) / 2)) << r;
    // Doubling that would not fit a picture buffer is refused.
    EXPECT_EQ(DoubleFieldLines(pic.data(), scratch.data(), 2048, 1536), 0);
}
