// CDibImage: the format rules, strides, rectangle cuts, replacing a held
// image, the artwork files, and files cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/render/dib_image.h"
#include "platform/last_error.h"

namespace {

struct BmpSpec {
    int width = 4, height = 2, bpp = 24;
    uint32_t compression = 0, clrUsed = 0, sizeImage = 0;
    int tableEntries = -1;  // -1: as the colours used say
};

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) { v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8); }
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A BMP file; pixel byte i holds i & 0xFF.
std::vector<uint8_t> MakeBmp(const BmpSpec& s)
{
    int entries = s.tableEntries;
    if (entries < 0)
        entries = s.bpp <= 8 ? (s.clrUsed ? int(s.clrUsed) : 1 << s.bpp) : 0;
    const uint32_t stride = CDibImage::StrideOf(s.width, s.bpp);
    const uint32_t image = stride * uint32_t(s.height < 0 ? -s.height : s.height);
    const uint32_t offset = 14 + 40 + 4 * uint32_t(entries);
    std::vector<uint8_t> v(offset + image, 0);
    v[0] = 'B', v[1] = 'M';
    Put32(v, 2, uint32_t(v.size()));
    Put32(v, 10, offset);
    Put32(v, 14, 40);
    Put32(v, 18, uint32_t(s.width));
    Put32(v, 22, uint32_t(s.height));
    Put16(v, 26, 1);
    Put16(v, 28, uint32_t(s.bpp));
    Put32(v, 30, s.compression);
    Put32(v, 34, s.sizeImage);
    Put32(v, 46, s.clrUsed);
    for (int i = 0; i < entries; ++i)
        v[54 + 4 * size_t(i) + 2] = uint8_t(i * 40);  // red ramp
    for (uint32_t i = 0; i < image; ++i)
        v[offset + i] = uint8_t(i);
    return v;
}

}  // namespace

TEST(DibImage, FormatRules)
{
    const struct {
        const char* name;
        BmpSpec spec;
        bool ok;
    } cases[] = {
        {"24-bit", {}, true},
        {"32-bit", {4, 2, 32}, true},
        {"16-bit", {4, 2, 16}, true},
        {"8-bit 0 colours means 256", {4, 2, 8, 0, 0}, true},
        {"8-bit 255 colours", {4, 2, 8, 0, 255}, true},
        {"8-bit 256 colours", {4, 2, 8, 0, 256}, false},
        {"1-bit 2 colours", {9, 3, 1, 0, 2}, true},
        {"1-bit 0 colours", {9, 3, 1, 0, 0, 0, 2}, false},
        {"4-bit 16 colours", {5, 3, 4, 0, 16}, true},
        {"4-bit 17 colours", {5, 3, 4, 0, 17}, false},
        {"24-bit with colours", {4, 2, 24, 0, 2}, false},
        {"top-down", {4, -2, 24}, false},
        {"compressed", {4, 2, 8, 1, 0}, false},
        {"2 bits per pixel", {4, 2, 2, 0, 4}, false},
        {"width 0", {0, 2, 24}, false},
        {"width 2049", {2049, 1, 24}, false},
        {"height 2048", {1, 2048, 24}, true},
        {"image size correct", {4, 2, 24, 0, 0, 24}, true},
        {"image size wrong", {4, 2, 24, 0, 0, 25}, false},
        {"table longer than colours", {4, 2, 8, 0, 4, 0, 5}, false},
    };
    for (const auto& c : cases) {
        const auto bmp = MakeBmp(c.spec);
        CDibImage image;
        SetLastError(0);
        EXPECT_EQ(image.LoadMemory(bmp.data(), bmp.size()), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), ERROR_DIB_FORMAT) << c.name;
        }
    }
}

TEST(DibImage, EveryTruncationIsRefusedAndKeepsTheHeldImage)
{
    const auto good = MakeBmp({3, 2, 8, 0, 3});
    CDibImage image;
    ASSERT_TRUE(image.LoadMemory(good.data(), good.size()));
    auto bad = MakeBmp({5, 5, 24});
    for (size_t n = 0; n < bad.size(); ++n) {
        // A copy of exactly n bytes, so the sanitizer sees any read past it.
        std::vector<uint8_t> cut(bad.begin(), bad.begin() + long(n));
        ASSERT_FALSE(image.LoadMemory(cut.data(), cut.size())) << n;
    }
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Colours(), 3);
    bad[0] = 'X';
    EXPECT_FALSE(image.LoadMemory(bad.data(), bad.size()));
    EXPECT_FALSE(image.LoadFile("/nonexistent/none.bmp"));
    EXPECT_EQ(image.Width(), 3);
}

TEST(DibImage, StrideAndPixels)
{
    const struct {
        int w, bpp;
        uint32_t stride;
    } strides[] = {{100, 24, 300}, {99, 24, 300}, {1, 1, 4}, {33, 1, 8}, {3, 4, 4}, {5, 16, 12}};
    for (const auto& s : strides)
        EXPECT_EQ(CDibImage::StrideOf(s.w, s.bpp), s.stride) << s.w << " " << s.bpp;

    const auto bmp = MakeBmp({100, 10, 24});
    CDibImage image;
    ASSERT_TRUE(image.LoadMemory(bmp.data(), bmp.size()));
    EXPECT_EQ(image.ImageSize(), 3000u);
    // Top row first in ToBgra: the file's last row.
    const auto px = image.ToBgra();
    EXPECT_EQ(px[0], uint8_t(9 * 300));
    EXPECT_EQ(px[3], 0xFF);

    const auto pal = MakeBmp({4, 1, 8, 0, 4});  // pixels 0, 1, 2, 3
    ASSERT_TRUE(image.LoadMemory(pal.data(), pal.size()));
    const auto pp = image.ToBgra();
    EXPECT_EQ(pp[4 * 3 + 2], 120);  // red of entry 3
}

TEST(DibImage, CreateFromRectCutsTopDownRectangles)
{
    // A 160 x 32 strip whose 32-pixel cells are each one grey value.
    BmpSpec s{160, 32, 24};
    auto bmp = MakeBmp(s);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 160; ++x)
            for (int c = 0; c < 3; ++c)
                bmp[54 + size_t(y) * 480 + size_t(x) * 3 + size_t(c)] = uint8_t(x / 32 * 50 + (y == 31));
    CDibImage strip, cell;
    ASSERT_TRUE(strip.LoadMemory(bmp.data(), bmp.size()));
    ASSERT_TRUE(cell.CreateFromRect(strip, 32, 0, 32, 0));
    EXPECT_EQ(cell.Width(), 32);
    EXPECT_EQ(cell.Height(), 32);
    const auto px = cell.ToBgra();
    EXPECT_EQ(px[0], 51);                  // top row (stored last) of the second cell
    EXPECT_EQ(px[(31 * 32) * 4], 50);      // bottom row
    ASSERT_TRUE(cell.CreateFromRect(strip, 0, 16, 0, 8));  // rows 16..23 from the top
    EXPECT_EQ(cell.Width(), 160);
    EXPECT_EQ(cell.Height(), 8);
    EXPECT_FALSE(cell.CreateFromRect(strip, 150, 0, 32, 32));
    EXPECT_FALSE(cell.CreateFromRect(CDibImage(), 0, 0, 0, 0));
    EXPECT_EQ(cell.Height(), 8);
}

TEST(DibImage, TheArtworkLoads)
{
    const struct {
        const char* file;
        int w, h;
    } files[] = {{"PlayButton.bmp", 128, 256}, {"SliderChannel.bmp", 717, 17}, {"SliderThumb.bmp", 23, 11},
                 {"displayback.bmp", 765, 530}};
    for (const auto& f : files) {
        CDibImage image;
        ASSERT_TRUE(image.LoadFile(std::string(QUORVEX_SOURCE_DIR) + "/res/" + f.file)) << f.file;
        EXPECT_EQ(image.Width(), f.w);
        EXPECT_EQ(image.Height(), f.h);
    }
}
