// CJpegEncoder: files decode with libjpeg-turbo close to the input, the fixed
// header layout, edge padding, empty pictures, quality limits and the output
// capacity check.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_kernels.h"
#include "app/still/jpeg_tables.h"
#include "tests/still/still_test_util.h"

namespace {

std::vector<uint8_t> EncodeToVector(const CJpegEncoder& enc, const JPEG_SOURCE& src)
{
    std::vector<uint8_t> out(JPEG_OUTPUT_BUFFER_SIZE);
    const int n = enc.Encode(out.data(), out.size(), src);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

CJpegEncoder MakeEncoder(int quality = 99)
{
    CJpegEncoder enc;
    enc.Init();
    enc.SetQuality(quality);
    return enc;
}

}  // namespace

TEST(JpegEncoder, DecodesWithTurboAbove40dBAtQuality99)
{
    struct Case { int w, h; };
    // Multiples of 16, odd remainders, and sizes below one macroblock.
    const Case cases[] = {{704, 576}, {352, 288}, {18, 10}, {30, 34}, {2, 2}, {21, 7}, {1, 1}, {9, 17}};
    const CJpegEncoder enc = MakeEncoder();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const TestPlanes pic = MakeTestPicture(c.w, c.h, 7);
        const std::vector<uint8_t> jpg = EncodeToVector(enc, pic.Source());
        ASSERT_GT(jpg.size(), 605u);
        TestPlanes dec;
        int subsamp = -1;
        ASSERT_TRUE(DecodeWithTurbo(jpg.data(), jpg.size(), &dec, &subsamp));
        EXPECT_EQ(dec.w, c.w);
        EXPECT_EQ(dec.h, c.h);
        EXPECT_EQ(subsamp, TJSAMP_420);
        EXPECT_GE(PlanePsnr(pic.y.data(), c.w, dec.y.data(), dec.w, c.w, c.h), 40.0);
        const int dcw = tjPlaneWidth(1, dec.w, TJSAMP_420);
        EXPECT_GE(PlanePsnr(pic.cb.data(), c.w / 2, dec.cb.data(), dcw, c.w / 2, c.h / 2), 40.0);
        EXPECT_GE(PlanePsnr(pic.cr.data(), c.w / 2, dec.cr.data(), dcw, c.w / 2, c.h / 2), 40.0);
        // Every FF in the scan data is followed by a stuffed 00, and the file ends with EOI.
        for (size_t i = JPEG_HEADER_SIZE; i + 2 < jpg.size(); ++i) {
            if (jpg[i] == 0xFF) {
                ASSERT_EQ(jpg[i + 1], 0x00) << "at " << i;
            }
        }
        EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
        EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
    }
}

TEST(JpegEncoder, HeaderLayout)
{
    const CJpegEncoder enc = MakeEncoder();
    const TestPlanes pic = MakeTestPicture(704, 288, 1);
    const std::vector<uint8_t> jpg = EncodeToVector(enc, pic.Source());
    ASSERT_GT(jpg.size(), 605u);
    const uint8_t* b = jpg.data();
    auto at = [&](size_t off, std::vector<uint8_t> want) {
        EXPECT_EQ(std::vector<uint8_t>(b + off, b + off + want.size()), want) << "offset " << off;
    };
    at(0, {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x0C, 'T', 'A', 'R', 'N', 'O', ' ', 'D', 'V', 'R', 0x00});
    at(16, {0xFF, 0xDB, 0x00, 0x84, 0x00});
    at(85, {0x01});
    // Quality 99: base values of 75 and more become 2, the rest 1.
    for (int k = 0; k < 64; ++k) {
        const int pos = kJpegZigZag[k];
        EXPECT_EQ(b[21 + k], kJpegLumQuantBase[pos] >= 75 ? 2 : 1) << k;
        EXPECT_EQ(b[86 + k], kJpegChromQuantBase[pos] >= 75 ? 2 : 1) << k;
    }
    at(150, {0xFF, 0xC4, 0x01, 0xA2, 0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2});
    at(183, {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0});
    at(212, {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D, 0x01, 0x02, 0x03});
    at(391, {0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77, 0x00, 0x01, 0x02});
    at(567, {0xF8, 0xF9, 0xFA});
    at(570, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x20, 0x02, 0xC0, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11,
             0x01, 0x03, 0x11, 0x01});
    at(589, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
}

TEST(JpegEncoder, MidGreyBlocksQuantiseToDc1024)
{
    const CJpegEncoder enc = MakeEncoder();
    TestPlanes pic = MakeTestPicture(16, 16, 0);
    std::fill(pic.y.begin(), pic.y.end(), 128);
    std::fill(pic.cb.begin(), pic.cb.end(), 128);
    std::fill(pic.cr.begin(), pic.cr.end(), 128);
    for (const JPEG_KERNELS* k : {&JpegScalarKernels(), JpegAvx2Kernels()}) {
        if (!k)
            continue;
        alignas(32) int16_t blocks[6][64];
        alignas(32) int16_t zz[64];
        k->gather(pic.Source(), 0, 0, blocks);
        for (int b = 0; b < 6; ++b) {
            k->fdct(blocks[b]);
            EXPECT_EQ(k->quantize(blocks[b], b < 4 ? enc.LumTable() : enc.ChromTable(), zz), 1u);
            EXPECT_EQ(zz[0], 1024) << k->name << " block " << b;
        }
    }
    // All six DC differences are 0 (code 00 each) and every block ends at
    // once (EOB 1010 luma, 00 chroma): 4 x 6 + 2 x 4 bits = 4 bytes.
    const std::vector<uint8_t> jpg = EncodeToVector(enc, pic.Source());
    ASSERT_EQ(jpg.size(), static_cast<size_t>(JPEG_HEADER_SIZE + 4 + 2));
    const std::vector<uint8_t> scan(jpg.begin() + JPEG_HEADER_SIZE, jpg.end() - 2);
    EXPECT_EQ(scan, (std::vector<uint8_t>{0x28, 0xA2, 0x8A, 0x00}));
    TestPlanes dec;
    ASSERT_TRUE(DecodeWithTurbo(jpg.data(), jpg.size(), &dec));
    for (int i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(dec.y[i], 128);
}

TEST(JpegEncoder, EdgeMacroblocksRepeatLastColumnAndRow)
{
    // A picture that is not a multiple of 16 codes the same scan as the same
    // picture padded by hand with its last column and row.
    const CJpegEncoder enc = MakeEncoder();
    for (auto [w, h] : {std::pair{38, 22}, std::pair{20, 36}, std::pair{6, 4}}) {
        const TestPlanes pic = MakeTestPicture(w, h, 3, 40);
        const int pw = (w + 15) / 16 * 16, ph = (h + 15) / 16 * 16;
        TestPlanes pad;
        pad.w = pw;
        pad.h = ph;
        pad.y.resize(static_cast<size_t>(pw) * ph);
        pad.cb.resize(static_cast<size_t>(pw / 2) * (ph / 2));
        pad.cr.resize(pad.cb.size());
        auto fill = [](const std::vector<uint8_t>& s, int sw, int sh, std::vector<uint8_t>& d, int dw, int dh) {
            for (int r = 0; r < dh; ++r)
                for (int c = 0; c < dw; ++c)
                    d[static_cast<size_t>(r) * dw + c] = s[static_cast<size_t>(std::min(r, sh - 1)) * sw + std::min(c, sw - 1)];
        };
        fill(pic.y, w, h, pad.y, pw, ph);
        fill(pic.cb, w / 2, h / 2, pad.cb, pw / 2, ph / 2);
        fill(pic.cr, w / 2, h / 2, pad.cr, pw / 2, ph / 2);
        const std::vector<uint8_t> a = EncodeToVector(enc, pic.Source());
        const std::vector<uint8_t> b = EncodeToVector(enc, pad.Source());
        ASSERT_GT(a.size(), 605u);
        EXPECT_TRUE(std::equal(a.begin() + JPEG_HEADER_SIZE, a.end(), b.begin() + JPEG_HEADER_SIZE, b.end()))
            << w << "x" << h;
        EXPECT_EQ(a[575] << 8 | a[576], h);
        EXPECT_EQ(a[577] << 8 | a[578], w);
    }
}

TEST(JpegEncoder, HeightZeroGivesHeaderAndEoi)
{
    const CJpegEncoder enc = MakeEncoder();
    TestPlanes pic = MakeTestPicture(64, 2, 0);
    JPEG_SOURCE src = pic.Source();
    src.height = 0;
    const std::vector<uint8_t> jpg = EncodeToVector(enc, src);
    ASSERT_EQ(jpg.size(), 605u);
    EXPECT_EQ(jpg[603], 0xFF);
    EXPECT_EQ(jpg[604], 0xD9);
    EXPECT_EQ(jpg[575] << 8 | jpg[576], 0);
    EXPECT_EQ(jpg[577] << 8 | jpg[578], 64);
}

TEST(JpegEncoder, QualityIsClampedAndScalesTables)
{
    struct Case { int set, effective, lum0, chrom0; };
    // Q[0] = (base * scale + 50) / 100 with scale 5000/q below 50, else 200 - 2q.
    const Case cases[] = {{0, 1, 255, 255}, {1, 1, 255, 255}, {50, 50, 16, 17}, {75, 75, 8, 9},
                          {99, 99, 1, 1}, {100, 99, 1, 1}, {1000, 99, 1, 1}, {-5, 1, 255, 255}};
    for (const Case& c : cases) {
        CJpegEncoder enc = MakeEncoder(50);
        enc.SetQuality(c.set);
        EXPECT_EQ(enc.Quality(), c.effective) << c.set;
        EXPECT_EQ(enc.LumTable().q[0], c.lum0) << c.set;
        EXPECT_EQ(enc.ChromTable().q[0], c.chrom0) << c.set;
        const TestPlanes pic = MakeTestPicture(32, 32, 5);
        const std::vector<uint8_t> jpg = EncodeToVector(enc, pic.Source());
        TestPlanes dec;
        ASSERT_TRUE(DecodeWithTurbo(jpg.data(), jpg.size(), &dec)) << c.set;
        EXPECT_EQ(jpg[21], c.lum0);
    }
    // Reciprocal shift: 19 + floor(log2 of the smallest entry).
    CJpegEncoder enc = MakeEncoder(50);
    EXPECT_EQ(enc.LumTable().shift, 19 + 3);  // smallest 10
    EXPECT_EQ(enc.LumTable().recip[0], (1u << 22) / (8 * 16));
}

TEST(JpegEncoder, RefusesOutputThatDoesNotFit)
{
    const CJpegEncoder enc = MakeEncoder();
    const TestPlanes pic = MakeTestPicture(64, 48, 9, 60);
    const std::vector<uint8_t> full = EncodeToVector(enc, pic.Source());
    ASSERT_GT(full.size(), 605u);
    for (size_t cap : {full.size(), full.size() - 1, full.size() - 2, full.size() / 2, size_t{604}, size_t{10}}) {
        std::vector<uint8_t> buf(cap + 64, 0xA5);
        const int n = enc.Encode(buf.data(), cap, pic.Source());
        if (cap >= full.size()) {
            EXPECT_EQ(n, static_cast<int>(full.size()));
            EXPECT_TRUE(std::equal(full.begin(), full.end(), buf.begin()));
        } else {
            EXPECT_EQ(n, 0) << cap;
        }
        for (size_t i = cap; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xA5) << "written past capacity " << cap;
    }
}

TEST(JpegEncoder, RefusesUnusableSource)
{
    const CJpegEncoder enc = MakeEncoder();
    const TestPlanes pic = MakeTestPicture(32, 32, 2);
    std::vector<uint8_t> out(1 << 16);
    JPEG_SOURCE s = pic.Source();
    s.cb = nullptr;
    EXPECT_EQ(enc.Encode(out.data(), out.size(), s), 0);
    s = pic.Source();
    s.strideY = 16;
    EXPECT_EQ(enc.Encode(out.data(), out.size(), s), 0);
    s = pic.Source();
    s.width = 70000;
    EXPECT_EQ(enc.Encode(out.data(), out.size(), s), 0);
    CJpegEncoder notInit;
    EXPECT_EQ(notInit.Encode(out.data(), out.size(), pic.Source()), 0);
}
