// Pacing arithmetic and letterboxing of the export step.
#include <gtest/gtest.h>

#include <vector>

#include "app/playback/letterbox.h"
#include "app/playback/pacing.h"

TEST(Pacing, DriftBandsCapsAndBounds)
{
    const struct {
        int stamp;
        bool audio;
        int drift;
        uint32_t queued;
        bool doubled;
        int paced;
    } cases[] = {
        {40, true, 0, 3, false, 40},
        {40, true, -350, 3, false, 50},  // audio behind: stretched
        {40, true, -150, 3, false, 44},
        {40, true, 150, 3, false, 36},
        {40, true, 350, 3, false, 33},   // audio ahead: shortened
        {40, true, 700, 3, false, 1},
        {40, true, -100, 3, false, 40},  // band edges
        {40, true, 100, 3, false, 36},
        {5000, true, 0, 3, false, 800},  // caps while buffers are queued
        {5000, true, 0, 3, true, 1200},
        {5000, true, 0, 0, false, 5000},
        {-40, true, 0, 3, false, 40},    // magnitude of the stamp difference
        {5000, false, 900, 3, false, 5000},
        {0, true, 0, 3, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PacedDelayMs(c.stamp, c.audio, c.drift, c.queued, c.doubled), c.paced)
            << c.stamp << " drift " << c.drift;
    }
    EXPECT_EQ(FinalDelayMs(40, 0.004), 36);
    EXPECT_EQ(FinalDelayMs(40, 0.0399), 1);   // 40 - 39 = 1
    EXPECT_EQ(FinalDelayMs(40, 0.041), 1);    // negative
    EXPECT_EQ(FinalDelayMs(0, 0.0), 1);       // identical stamps
    EXPECT_EQ(FinalDelayMs(2000, 0.0), 2000);
    EXPECT_EQ(FinalDelayMs(2001, 0.0), 1);
}

TEST(Letterbox, WidePicturesGetBlackBands)
{
    const int w = 8, h = 9;  // 12 rows after: bands of 1 above and 2 below
    std::vector<uint8_t> yuy2(size_t(w) * 12 * 2, 0xEE);
    for (int y = 0; y < h; ++y)
        yuy2[size_t(y) * w * 2] = uint8_t(y);
    EXPECT_EQ(LetterboxToFourThree(yuy2.data(), yuy2.size(), PictureFormat::Yuy2, w, h), 12);
    EXPECT_EQ(yuy2[0], 0x10);
    EXPECT_EQ(yuy2[1], 0x80);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(yuy2[size_t(y + 1) * w * 2], y);
    EXPECT_EQ(yuy2[size_t(11) * w * 2 + 3], 0x80);

    // 1920 x 1080 Bgr24: 180 black rows above and below.
    std::vector<uint8_t> bgr(size_t(1920) * 1440 * 3, 0x55);
    EXPECT_EQ(LetterboxToFourThree(bgr.data(), bgr.size(), PictureFormat::Bgr24, 1920, 1080), 1440);
    EXPECT_EQ(bgr[size_t(179) * 1920 * 3], 0);
    EXPECT_EQ(bgr[size_t(180) * 1920 * 3], 0x55);
    EXPECT_EQ(bgr[size_t(1259) * 1920 * 3], 0x55);
    EXPECT_EQ(bgr[size_t(1260) * 1920 * 3], 0);

    // Too small a buffer: untouched.
    std::vector<uint8_t> small(size_t(w) * h * 2, 7);
    EXPECT_EQ(LetterboxToFourThree(small.data(), small.size(), PictureFormat::Yuy2, w, h), h);
    EXPECT_EQ(small[0], 7);
}
