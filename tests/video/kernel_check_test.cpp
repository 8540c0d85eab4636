// Checker of the conversion kernels: every SIMD variant of this CPU against
// the scalar reference on random planes of many widths, odd strides and
// misaligned starts; sources untouched, nothing written outside the picture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/video/kernels/kernel_table.h"

namespace {

// One fixed seed, so every run draws the same planes, strides and misalignments and a failure
// repeats exactly; Where() puts it into every trace.
constexpr uint32_t kSeed = 20261217;
// Guard bytes before the region; GUARDED adds kGuard + 64 more after it, so stray writes on either
// side land inside the vector where they can be compared.
constexpr size_t kGuard = 64;

// A byte buffer with random guard bytes around a region at a chosen
// misalignment; Region() is where the kernel may work.
struct GUARDED {
    // Whole buffer: the guard, the region and the tail. Copying a GUARDED copies all of it, which
    // lets a check compare guards and picture in one equality.
    std::vector<uint8_t> bytes;
    // Index of the region's first byte in bytes.
    size_t offset = 0;
    // Size is the region plus 2 * kGuard + 64. With misalign below 32, as the callers draw it, at
    // least 97 bytes follow the region (192 - 64 - 31).
    GUARDED(size_t size, size_t misalign, std::mt19937& rng) : bytes(size + 2 * kGuard + 64) {
        // Shifting by misalign moves the region's start off any fixed alignment within the vector,
        // so the vector variants meet unaligned loads and stores.
        offset = kGuard + misalign;
        // Every byte is random, the region as well: the region is the kernel's input, and a stray
        // write of most values changes a guard byte visibly.
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
    }
    uint8_t* Region() { return bytes.data() + offset; }
};

// Each variant of one kernel that this CPU runs, with its set's name.
template <typename Fn>
std::vector<std::pair<const char*, Fn>> Variants(Fn VIDEO_KERNEL_SET::*member) {
    // Starts at index 1, leaving out the first set returned; the checks take their reference from
    // ScalarKernelSet() or a _C function instead. Sets whose pointer for this kernel is null are
    // skipped, so the list may be empty, and the callers then skip the test.
    std::vector<std::pair<const char*, Fn>> out;
    int count = 0;
    const VIDEO_KERNEL_SET* const* sets = SupportedKernelSets(&count);
    for (int i = 1; i < count; ++i)
        if (sets[i]->*member)
            out.emplace_back(sets[i]->isa, sets[i]->*member);
    return out;
}

// The trace of one check: kernel, variant, seed and what the case varies.
std::string Where(const char* kernel, const char* isa, const std::string& detail) {
    // SCOPED_TRACE prints this with any failing assertion, so a report names kernel, variant, seed
    // and the case, such as "ConvertToYuy2 isa=<set> seed=<seed> size=17x4".
    return std::string(kernel) + " isa=" + isa + " seed=" + std::to_string(kSeed) + " " + detail;
}

std::string Where(const char* kernel, const char* isa, int width, int height) {
    return Where(kernel, isa, "size=" + std::to_string(width) + "x" + std::to_string(height));
}

// Checks that outside rows of rowBytes at pitch the two buffers still hold
// the original bytes.
void ExpectOnlyRowsWritten(const GUARDED& before, const GUARDED& after, int rows, int pitch,
                           int rowBytes) {
    // Walks every byte, guards included. Bytes inside the allowed rows may change or not; only the
    // outside bytes must keep their value.
    for (size_t i = 0; i < after.bytes.size(); ++i) {
        // Offset from the region start; bytes of the front guard get a negative rel and always
        // count as outside.
        const ptrdiff_t rel = static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(after.offset);
        bool inside = false;
        // With rowBytes or pitch 0 nothing is inside, so every byte must stay as it was.
        if (rel >= 0 && rowBytes > 0 && pitch > 0) {
            const ptrdiff_t row = rel / pitch;
            // Row and column of rel. With pitch 10, rowBytes 4 and rows 2: rel 13 is row 1, column
            // 3, inside; rel 14 is column 4, outside; rel 20 is row 2, outside.
            inside = row < rows && rel % pitch < rowBytes;
        }
        if (!inside && before.bytes[i] != after.bytes[i]) {
            // Stops at the first stray byte, so one bad call gives one failure and not thousands.
            ADD_FAILURE() << "byte written outside the destination at " << rel;
            return;
        }
    }
}

// Inputs are a luma plane and two chroma planes of half width and height, rounded up. Only the
// reference is checked against the bounds. Each variant must then match its whole buffer, so the
// same bounds hold for the variants too.
void CheckConversion(const char* name, ConvertKernel VIDEO_KERNEL_SET::*member, int bytesPerPixel) {
    const ConvertKernel reference = ScalarKernelSet().*member;
    const auto variants = Variants(member);
    // GTEST_SKIP returns from this helper and marks the test skipped.
    if (variants.empty())
        GTEST_SKIP() << "no SIMD variant of " << name << " on this CPU";
    std::mt19937 rng(kSeed);
    std::vector<std::pair<int, int>> sizes;
    // Widths 0 to 80 meet every remainder of the vector loop widths and the empty picture; heights
    // cycle through 2 to 6.
    for (int w = 0; w <= 80; ++w)
        sizes.push_back({w, 2 + (w % 5)});
    for (int w : {96, 350, 352, 704, 720, 1408, 1920, 2048})
        sizes.push_back({w, 4});
    // One full-size picture, so long loops run over many rows.
    sizes.push_back({704, 576});
    for (auto [w, h] : sizes) {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        // Strides add 0 to 39 bytes of padding and the pitch 0 to 49, so rows are not contiguous,
        // strides are often odd, and stride equal to width also occurs.
        const int strideY = w + static_cast<int>(rng() % 40);
        const int strideUV = cw + static_cast<int>(rng() % 40);
        const int pitch = w * bytesPerPixel + static_cast<int>(rng() % 50);
        GUARDED y(static_cast<size_t>(strideY) * h, rng() % 32, rng);
        GUARDED u(static_cast<size_t>(strideUV) * ch, rng() % 32, rng);
        GUARDED v(static_cast<size_t>(strideUV) * ch, rng() % 32, rng);
        GUARDED dstRef(static_cast<size_t>(pitch) * h, rng() % 32, rng);
        // Copies are taken before any kernel runs, so the sources can be compared after each
        // variant and every variant starts from the same destination bytes.
        const GUARDED ySaved = y, uSaved = u, vSaved = v, dstSaved = dstRef;
        reference(dstRef.Region(), pitch, y.Region(), u.Region(), v.Region(), strideY, strideUV, w, h);
        // The reference may write only even rows and an even number of pixels. With w 7 and h 3 at
        // 2 bytes per pixel, that is 2 rows of 12 bytes, and the odd last row and column are left
        // as they were.
        ExpectOnlyRowsWritten(dstSaved, dstRef, h & ~1, pitch, (w & ~1) * bytesPerPixel);
        for (auto [isa, fn] : variants) {
            SCOPED_TRACE(Where(name, isa, w, h));
            // A fresh copy of the untouched destination, so bytes the reference left alone must
            // also be left alone by the variant.
            GUARDED dst = dstSaved;
            fn(dst.Region(), pitch, y.Region(), u.Region(), v.Region(), strideY, strideUV, w, h);
            // The whole buffer is compared, guards included. An ASSERT here returns from
            // CheckConversion, so the sizes after the first mismatch do not run.
            ASSERT_EQ(dst.bytes, dstRef.bytes);
            // Sources must come back byte for byte.
            ASSERT_EQ(y.bytes, ySaved.bytes);
            ASSERT_EQ(u.bytes, uSaved.bytes);
            ASSERT_EQ(v.bytes, vSaved.bytes);
        }
    }
}

// Destination bytes per pixel: 2 for YUY2, 3 for BGR24.
TEST(KernelCheck, ConvertToYuy2) { CheckConversion("ConvertToYuy2", &VIDEO_KERNEL_SET::convertToYuy2, 2); }

TEST(KernelCheck, ConvertToBgr24) { CheckConversion("ConvertToBgr24", &VIDEO_KERNEL_SET::convertToBgr24, 3); }

// Each band holds w / 2 bytes per row, packed with no padding. The output takes 2 * n bytes of
// each row at pitch, so for an odd width the last column stays unwritten.
TEST(KernelCheck, CombineBands) {
    const auto variants = Variants(&VIDEO_KERNEL_SET::combineBands);
    if (variants.empty())
        GTEST_SKIP();
    std::mt19937 rng(kSeed);
    std::vector<int> widths;
    for (int w = 0; w <= 90; ++w)
        widths.push_back(w);
    for (int w : {352, 704, 1408})
        widths.push_back(w);
    for (int w : widths) {
        const int n = w / 2;
        const int rows = 1 + static_cast<int>(rng() % 5);
        const int pitch = 2 * n + static_cast<int>(rng() % 40);
        GUARDED low(static_cast<size_t>(n) * rows, rng() % 32, rng);
        GUARDED high(static_cast<size_t>(n) * rows, rng() % 32, rng);
        // Flat stretches too, so the saturation limits are met.
        if (w % 3 == 0)
            for (int i = 0; i < n * rows; ++i)
                high.Region()[i] = static_cast<uint8_t>((rng() % 2) ? 0 : 255);
        GUARDED dstRef(static_cast<size_t>(pitch) * rows, rng() % 32, rng);
        const GUARDED lowSaved = low, highSaved = high, dstSaved = dstRef;
        // The scalar function is called by name, and its argument order differs from the
        // conversion kernels: destination, low, high, width, rows, pitch.
        CombineBands_C(dstRef.Region(), low.Region(), high.Region(), w, rows, pitch);
        ExpectOnlyRowsWritten(dstSaved, dstRef, rows, pitch, 2 * n);
        for (auto [isa, fn] : variants) {
            SCOPED_TRACE(Where("CombineBands", isa, w, rows));
            GUARDED dst = dstSaved;
            fn(dst.Region(), low.Region(), high.Region(), w, rows, pitch);
            ASSERT_EQ(dst.bytes, dstRef.bytes);
            ASSERT_EQ(low.bytes, lowSaved.bytes);
            ASSERT_EQ(high.bytes, highSaved.bytes);
        }
    }
}

TEST(KernelCheck, MedianDeinterlace) {
    const auto variants = Variants(&VIDEO_KERNEL_SET::medianDeinterlace);
    if (variants.empty())
        GTEST_SKIP();
    std::mt19937 rng(kSeed);
    // Every width up to 40, then steps of 7 (47, 54, … 96); heights 0 and 1 check that short
    // planes are handled.
    for (int w = 0; w <= 100; w += (w < 40 ? 1 : 7)) {
        for (int h : {0, 1, 2, 3, 4, 5, 9, 12}) {
            const int stride = w + static_cast<int>(rng() % 40);
            // The kernel works in place, so this plane is both its input and the reference result.
            GUARDED ref(static_cast<size_t>(stride) * h, rng() % 32, rng);
            const GUARDED saved = ref;
            MedianDeinterlace_C(ref.Region(), stride, w, h);
            // The reference may write only whole groups of 8 columns: w 44 allows 40 columns, and
            // w 7 allows none, so nothing may change.
            ExpectOnlyRowsWritten(saved, ref, h, stride, w & ~7);
            for (auto [isa, fn] : variants) {
                SCOPED_TRACE(Where("MedianDeinterlace", isa, w, h));
                // Each variant gets the unfiltered plane again, since in place it would otherwise
                // filter the reference's output.
                GUARDED plane = saved;
                fn(plane.Region(), stride, w, h);
                ASSERT_EQ(plane.bytes, ref.bytes);
            }
        }
    }
}

// A plane that meets both filter modes: flat stretches with small noise,
// steps of every size at the block edges, and some pure noise.
void FillBlocky(uint8_t* p, int stride, int w, int h, std::mt19937& rng) {
    // Fills 4 x 4 blocks, cut at the right and bottom edges. Adjacent blocks draw independent
    // bases, which gives steps of any size between them.
    for (int by = 0; by < h; by += 4)
        for (int bx = 0; bx < w; bx += 4) {
            // Kinds 0 to 2 add noise from 0 to kind to the block's base (0, 0–1, 0–2); kind 3 is
            // noise over the whole range.
            const int kind = static_cast<int>(rng() % 4);
            const int base = static_cast<int>(rng() % 256);
            for (int y = by; y < by + 4 && y < h; ++y)
                for (int x = bx; x < bx + 4 && x < w; ++x) {
                    int value = kind == 3 ? static_cast<int>(rng() % 256)
                                          : base + static_cast<int>(rng() % (kind + 1));
                    // A base of 255 plus noise 2 gives 257, which is clamped to 255.
                    p[static_cast<ptrdiff_t>(y) * stride + x] =
                        static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
                }
        }
}

// Gentle gradients with small steps at the 8-pixel block edges and rare
// single-pixel noise, as decoded video mostly is.
void FillSmooth(uint8_t* p, int stride, int w, int h, std::mt19937& rng) {
    // Slopes of 0 to 2 per 8 pixels, drawn once per plane.
    const int dx = static_cast<int>(rng() % 3), dy = static_cast<int>(rng() % 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Constant within each 8 x 8 block, from 0 to 6; block (1,0) gets 5 and block (2,0)
            // gets 10 % 7 = 3, so block edges carry small steps.
            const int step = static_cast<int>(((x / 8) * 5 + (y / 8) * 3) % 7);
            // About one pixel in 32 gets +9. For 352 x 288 at the steepest slope the top is 40 +
            // 160 + 6 + 9 = 215, so the clamp on the next line is rarely reached.
            const int value = 40 + (dx * x + dy * y) / 8 + step + (rng() % 32 == 0 ? 9 : 0);
            p[static_cast<ptrdiff_t>(y) * stride + x] = static_cast<uint8_t>(value > 255 ? 255 : value);
        }
}

// Each of 3000 iterations draws a new blocky plane around one edge and cycles through 17
// quantisers, so each value meets about 176 planes.
void CheckEdge(const char* name, EdgeKernel VIDEO_KERNEL_SET::*member, bool vertical) {
    const EdgeKernel reference = ScalarKernelSet().*member;
    const auto variants = Variants(member);
    if (variants.empty())
        GTEST_SKIP();
    std::mt19937 rng(kSeed);
    // Besides ordinary values the list holds 0, a negative value and values past 255 and 1000, so
    // edge handling of the quantiser is compared as well.
    const int qps[] = {0, 1, 2, 3, 5, 8, 10, 11, 16, 24, 31, 60, 128, 255, 256, 1000, -3};
    for (int iter = 0; iter < 3000; ++iter) {
        // The filter reaches 5 before and 4 after the edge, 8 along it.
        const int w = vertical ? 10 : 8;
        const int h = vertical ? 8 : 10;
        // With stride above w, the horizontal case has padding columns; a variant writing there
        // differs from the reference in the buffer comparison.
        const int stride = w + static_cast<int>(rng() % 24);
        GUARDED ref(static_cast<size_t>(stride) * h, rng() % 32, rng);
        FillBlocky(ref.Region(), stride, w, h, rng);
        const int qp = qps[iter % (sizeof qps / sizeof qps[0])];
        const GUARDED saved = ref;
        // p = first pixel after the edge: column 5 (vertical) or row 5.
        const ptrdiff_t at = vertical ? 5 : 5 * static_cast<ptrdiff_t>(stride);
        // The reference filters in place from p, reaching back through negative offsets into the
        // rows or columns before the edge.
        reference(ref.Region() + at, stride, qp);
        for (auto [isa, fn] : variants) {
            SCOPED_TRACE(Where(name, isa, "qp=" + std::to_string(qp) + " iter=" + std::to_string(iter)));
            GUARDED plane = saved;
            fn(plane.Region() + at, stride, qp);
            // Whole-buffer equality covers the guards and the padding too.
            ASSERT_EQ(plane.bytes, ref.bytes);
        }
    }
}

TEST(KernelCheck, DeblockVerticalEdge) {
    CheckEdge("DeblockVerticalEdge", &VIDEO_KERNEL_SET::deblockVerticalEdge, true);
}

TEST(KernelCheck, DeblockHorizontalEdge) {
    CheckEdge("DeblockHorizontalEdge", &VIDEO_KERNEL_SET::deblockHorizontalEdge, false);
}

TEST(KernelCheck, DeblockPicture) {
    const auto variants = Variants(&VIDEO_KERNEL_SET::deblockPicture);
    if (variants.empty())
        GTEST_SKIP();
    std::mt19937 rng(kSeed);
    // All sizes are multiples of 16 except 40 x 24, which leaves a partial macroblock at the
    // right.
    const std::pair<int, int> sizes[] = {{16, 16}, {32, 48}, {48, 32}, {176, 144}, {352, 288}, {40, 24}};
    // Blocky planes mix the modes within an edge; smooth ones (gentle
    // gradients, small block offsets, some zero quantisers) give whole edges
    // of one mode, which the vector variants take by shorter paths.
    for (bool smooth : {false, true})
    for (auto [w, h] : sizes) {
        const size_t lumaSize = static_cast<size_t>(w) * h;
        const size_t chromaSize = static_cast<size_t>(w / 2) * (h / 2);
        // Planes are packed, with stride equal to width; chroma is half width and half height.
        // Misalignment here is 0 to 15.
        GUARDED y(lumaSize, rng() % 16, rng), u(chromaSize, rng() % 16, rng), v(chromaSize, rng() % 16, rng);
        if (smooth) {
            FillSmooth(y.Region(), w, w, h, rng);
            FillSmooth(u.Region(), w / 2, w / 2, h / 2, rng);
            FillSmooth(v.Region(), w / 2, w / 2, h / 2, rng);
        } else {
            FillBlocky(y.Region(), w, w, h, rng);
            FillBlocky(u.Region(), w / 2, w / 2, h / 2, rng);
            FillBlocky(v.Region(), w / 2, w / 2, h / 2, rng);
        }
        // One quantiser per 16 x 16 macroblock plus one spare; 40 x 24 gives 2 * 1 + 1 = 3.
        std::vector<uint8_t> quants(static_cast<size_t>(w / 16) * (h / 16) + 1);
        for (auto& q : quants)
            q = static_cast<uint8_t>(smooth && rng() % 8 == 0 ? 0 : 1 + rng() % 31);
        const GUARDED ySaved = y, uSaved = u, vSaved = v;
        DeblockPicture_C(y.Region(), u.Region(), v.Region(), w, h, quants.data());
        // If the reference left the luma unchanged, a variant that did nothing would pass too.
        // EXPECT, not ASSERT, so the variants are still compared.
        EXPECT_NE(y.bytes, ySaved.bytes) << "the fixture should make the filter work";
        for (auto [isa, fn] : variants) {
            SCOPED_TRACE(Where("DeblockPicture", isa, w, h));
            GUARDED y2 = ySaved, u2 = uSaved, v2 = vSaved;
            // Every variant starts from the unfiltered copies and shares the same quantisers.
            fn(y2.Region(), u2.Region(), v2.Region(), w, h, quants.data());
            ASSERT_EQ(y2.bytes, y.bytes);
            ASSERT_EQ(u2.bytes, u.bytes);
            ASSERT_EQ(v2.bytes, v.bytes);
        }
    }
}

}  // namespace
