// Checker of the still conversions: every SIMD variant of this CPU against
// the scalar reference on random pictures of many sizes and on sample values
// across the whole range, with nothing written outside the picture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/still/still_convert_kernels.h"

namespace {

constexpr uint32_t kSeed = 20261217;
constexpr size_t kGuard = 64;

template <typename Fn>
std::vector<std::pair<const char*, Fn>> Variants(Fn STILL_CONVERT_SET::*member)
{
    std::vector<std::pair<const char*, Fn>> out;
    int count = 0;
    const STILL_CONVERT_SET* const* sets = SupportedStillConvertSets(&count);
    for (int i = 1; i < count; ++i)
        out.emplace_back(sets[i]->isa, sets[i]->*member);
    return out;
}

std::vector<std::pair<int, int>> Sizes()
{
    std::vector<std::pair<int, int>> sizes;
    for (int w = 0; w <= 100; ++w)
        sizes.push_back({w, 1 + (w % 5)});
    for (int w : {127, 128, 129, 352, 353, 704, 720, 1919, 1920, 2048})
        sizes.push_back({w, 3 + (w % 2)});
    sizes.push_back({704, 576});
    return sizes;
}

// Runs the reference and each variant from the same source into guarded
// outputs of outBytes and compares them whole, guards included.
template <typename Fn>
void Compare(const char* name, Fn STILL_CONVERT_SET::*member, const std::vector<uint8_t>& src, size_t outBytes,
             int w, int h, std::mt19937& rng)
{
    std::vector<uint8_t> fill(outBytes + 2 * kGuard);
    for (auto& b : fill)
        b = static_cast<uint8_t>(rng());
    const auto run = [&](Fn fn) {
        std::vector<uint8_t> out = fill;
        const std::vector<uint8_t> in = src;
        fn(in.data(), out.data() + kGuard, w, h);
        EXPECT_EQ(in, src) << name << " changed its source";
        return out;
    };
    int count = 0;
    const std::vector<uint8_t> expected = run(SupportedStillConvertSets(&count)[0]->*member);
    for (const auto& [isa, fn] : Variants(member)) {
        const std::vector<uint8_t> got = run(fn);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << name << " isa=" << isa << " seed=" << kSeed << " size=" << w << "x"
                                           << h << " byte " << static_cast<ptrdiff_t>(i - kGuard);
    }
}

std::vector<uint8_t> Random(size_t n, std::mt19937& rng)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

}  // namespace

TEST(StillConvertCheck, VariantsMatchScalarOnRandomPictures)
{
    if (Variants(&STILL_CONVERT_SET::yuy2ToBgr24).empty())
        GTEST_SKIP() << "no SIMD variant on this CPU";
    std::mt19937 rng(kSeed);
    for (auto [w, h] : Sizes()) {
        const size_t pixels = static_cast<size_t>(w) * h;
        Compare("Yuy2ToBgr24", &STILL_CONVERT_SET::yuy2ToBgr24, Random(2 * pixels, rng), 3 * pixels, w, h, rng);
        Compare("Bgr24ToPlanar420", &STILL_CONVERT_SET::bgr24ToPlanar420, Random(3 * pixels, rng),
                pixels + 2 * static_cast<size_t>(w / 2) * (h / 2), w, h, rng);
    }
}

TEST(StillConvertCheck, VariantsMatchScalarAcrossSampleValues)
{
    if (Variants(&STILL_CONVERT_SET::yuy2ToBgr24).empty())
        GTEST_SKIP() << "no SIMD variant on this CPU";
    std::mt19937 rng(kSeed);
    // YUY2: for every fifth V (0 and 255 included) a 512x256 picture whose
    // pixel pairs take every (Y, U) (the pair's second Y mirrored).
    const int yw = 512, yh = 256;
    std::vector<uint8_t> yuy2(static_cast<size_t>(yw) * yh * 2);
    for (int v = 0; v < 256; v += 5) {
        for (int u = 0; u < 256; ++u)
            for (int y = 0; y < 256; ++y) {
                uint8_t* p = &yuy2[(static_cast<size_t>(u) * 256 + y) * 4];
                p[0] = static_cast<uint8_t>(y);
                p[1] = static_cast<uint8_t>(u);
                p[2] = static_cast<uint8_t>(255 - y);
                p[3] = static_cast<uint8_t>(v);
            }
        Compare("Yuy2ToBgr24", &STILL_CONVERT_SET::yuy2ToBgr24, yuy2, 3 * yuy2.size() / 2, yw, yh, rng);
        if (HasFailure())
            return;
    }
    // Bgr24: for every fifth R a 256x256 picture of every (B, G).
    std::vector<uint8_t> bgr(256 * 256 * 3);
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                uint8_t* p = &bgr[(static_cast<size_t>(g) * 256 + b) * 3];
                p[0] = static_cast<uint8_t>(b);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(r);
            }
        Compare("Bgr24ToPlanar420", &STILL_CONVERT_SET::bgr24ToPlanar420, bgr, 256 * 256 * 3 / 2, 256, 256, rng);
        if (HasFailure())
            return;
    }
}
