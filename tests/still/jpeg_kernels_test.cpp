// The JPEG encoder's kernel sets against the scalar reference: per kernel on
// random blocks, and whole files on random pictures of odd sizes. Also the
// scalar DCT against a floating-point DCT. The SIMD checks skip on a CPU
// without AVX2, as the video kernel checks do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_fdct.h"
#include "app/still/jpeg_kernels.h"
#include "tests/still/still_test_util.h"

TEST(JpegKernels, ScalarDctMatchesFloatingPoint)
{
    std::mt19937 rng(11);
    for (int iter = 0; iter < 200; ++iter) {
        int16_t block[64];
        double in[64];
        for (int i = 0; i < 64; ++i)
            in[i] = block[i] = static_cast<int16_t>(iter == 0 ? 255 : rng() % 256);
        JpegFdctScalar(block);
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                double s = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        s += in[y * 8 + x] * std::cos((2 * x + 1) * v * M_PI / 16) * std::cos((2 * y + 1) * u * M_PI / 16);
                const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
                const double want = 8 * 0.25 * cu * cv * s;  // 8 x the T.81 coefficient
                ASSERT_NEAR(block[u * 8 + v], want, 3.0) << "iter " << iter << " (" << u << "," << v << ")";
            }
    }
}

TEST(JpegKernels, SimdEqualsScalarPerKernel)
{
    const JPEG_KERNELS* simd = JpegAvx2Kernels();
    if (!simd)
        GTEST_SKIP() << "no SIMD variant of the JPEG kernels on this CPU";
    const JPEG_KERNELS& ref = JpegScalarKernels();
    std::mt19937 rng(1234);
    CJpegEncoder enc;
    enc.Init();
    for (int iter = 0; iter < 3000; ++iter) {
        alignas(32) int16_t a[64], b[64];
        // Full range, flat, and extreme alternating blocks.
        for (int i = 0; i < 64; ++i)
            a[i] = static_cast<int16_t>(iter % 3 == 0 ? rng() % 256 : iter % 3 == 1 ? 200 + rng() % 3 : ((i + i / 8) & 1) * 255);
        std::copy(a, a + 64, b);
        ref.fdct(a);
        simd->fdct(b);
        ASSERT_TRUE(std::equal(a, a + 64, b)) << "fdct, seed 1234, iter " << iter;
        enc.SetQuality(1 + iter % 99);
        for (const JPEG_QUANT_TABLE* t : {&enc.LumTable(), &enc.ChromTable()}) {
            int16_t za[64], zb[64];
            const uint64_t la = ref.quantize(a, *t, za), lb = simd->quantize(a, *t, zb);
            ASSERT_EQ(la, lb) << "quantize, iter " << iter;
            ASSERT_TRUE(std::equal(za, za + 64, zb)) << "quantize, iter " << iter;
        }
    }
    // Gathering: an interior macroblock read from misaligned rows with padding in the stride.
    TestPlanes pic = MakeTestPicture(67, 50, 4, 100);
    JPEG_SOURCE s = pic.Source();
    s.width = 48;
    s.height = 32;
    s.y += 1;
    s.cb += 1;
    s.cr += 1;
    for (int my = 0; my < 2; ++my)
        for (int mx = 0; mx < 3; ++mx) {
            alignas(32) int16_t ba[6][64], bb[6][64];
            ref.gather(s, mx, my, ba);
            simd->gather(s, mx, my, bb);
            ASSERT_EQ(0, std::memcmp(ba, bb, sizeof(ba))) << "gather " << mx << "," << my;
        }
}

TEST(JpegKernels, SimdFilesEqualScalarFiles)
{
    const JPEG_KERNELS* simd = JpegAvx2Kernels();
    if (!simd)
        GTEST_SKIP() << "no SIMD variant of the JPEG kernels on this CPU";
    std::mt19937 rng(77);
    std::vector<uint8_t> a(1 << 20), b(1 << 20);
    for (int iter = 0; iter < 40; ++iter) {
        const int w = 1 + static_cast<int>(rng() % 200), h = 1 + static_cast<int>(rng() % 120);
        const TestPlanes pic = MakeTestPicture(w, h, static_cast<uint32_t>(iter), iter % 2 ? 120 : 8);
        CJpegEncoder enc;
        enc.Init();
        enc.SetQuality(iter % 4 == 0 ? 99 : 1 + static_cast<int>(rng() % 99));
        const int na = enc.Encode(a.data(), a.size(), pic.Source(), JpegScalarKernels());
        const int nb = enc.Encode(b.data(), b.size(), pic.Source(), *simd);
        ASSERT_GT(na, 0);
        ASSERT_EQ(na, nb) << w << "x" << h << " seed 77 iter " << iter;
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), static_cast<size_t>(na))) << w << "x" << h;
    }
}

TEST(JpegKernels, SimdAndScalarAgreeAtTheEndOfTheBuffer)
{
    // The SIMD block coder takes another path near the buffer's end: every
    // capacity around the file's size gives the same result both ways.
    const JPEG_KERNELS* simd = JpegAvx2Kernels();
    if (!simd)
        GTEST_SKIP() << "no SIMD variant of the JPEG kernels on this CPU";
    const TestPlanes pic = MakeTestPicture(64, 48, 3, 60);
    CJpegEncoder enc;
    enc.Init();
    std::vector<uint8_t> a(1 << 16), b(1 << 16);
    const int size = enc.Encode(a.data(), a.size(), pic.Source(), JpegScalarKernels());
    ASSERT_GT(size, 1000);
    for (int capacity = size - 700; capacity <= size + 400; ++capacity) {
        const int na = enc.Encode(a.data(), size_t(capacity), pic.Source(), JpegScalarKernels());
        const int nb = enc.Encode(b.data(), size_t(capacity), pic.Source(), *simd);
        ASSERT_EQ(na, nb) << "capacity " << capacity;
        ASSERT_EQ(na, capacity >= size ? size : 0) << "capacity " << capacity;
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), size_t(na))) << "capacity " << capacity;
    }
}
