// The 8-bit ADPCM worked values, IMA ADPCM blocks against libavcodec's
// adpcm_ima_wav decoder, and the G.711 tables against pcm_mulaw/pcm_alaw.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/audio/adpcm8_decoder.h"
#include "app/audio/g711_expander.h"
#include "app/audio/ima_block_decoder.h"
#include "tests/audio/av_reference.h"

namespace {

TEST(Adpcm8, WorkedValues)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<int16_t> samples;
    };
    const Case cases[] = {
        {{0x00}, {1}},         // step 128 gives 128 >> 7; index stays 0
        {{0xFF}, {-255}},      // -(128 + 64 + ... + 1), index 25
        {{0x7E, 0x40}, {253, 253 + 811 + (811 >> 7)}},  // ADJ[126] = +24 selects STEP[24] = 811
        {{0xFF, 0x40}, {-255, -255 + 876 + (876 >> 7)}},  // index 25: STEP[25] = 876
    };
    for (const Case& c : cases) {
        Adpcm8Decoder d;
        std::vector<int16_t> out(c.bytes.size());
        ASSERT_EQ(d.Decode(out.data(), c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
                  static_cast<int>(c.bytes.size()));
        EXPECT_EQ(out, c.samples);
    }
    // The state runs on across payloads and clamps to 16 bits.
    Adpcm8Decoder d;
    std::vector<uint8_t> loud(200, 0x7F);
    std::vector<int16_t> out(200);
    d.Decode(out.data(), loud.data(), 100);
    d.Decode(out.data() + 100, loud.data() + 100, 100);
    EXPECT_EQ(out.back(), 32767);
    EXPECT_EQ(d.Decode(out.data(), nullptr, 0), 0);
}

// Minimal IMA ADPCM block encoder (libavcodec's refuses blocks below 32
// bytes): the codes need only be valid, not optimal.
std::vector<uint8_t> ImaEncode(const std::vector<int16_t>& pcm, uint32_t blockSize, size_t blocks)
{
    static const int kSteps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int kIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    std::vector<uint8_t> out;
    const size_t perBlock = ImaBlockDecoder::SamplesPerBlock(blockSize);
    int index = 40;
    for (size_t b = 0; b < blocks; ++b) {
        const int16_t* x = pcm.data() + b * perBlock;
        int predictor = x[0];
        out.push_back(static_cast<uint8_t>(predictor & 0xFF));
        out.push_back(static_cast<uint8_t>((predictor >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(index));
        out.push_back(0);
        uint8_t pending = 0;
        for (size_t i = 1; i < perBlock; ++i) {
            int step = kSteps[index];
            int d = x[i] - predictor;
            int code = d < 0 ? 8 : 0;
            int m = std::min(7, std::abs(d) * 4 / step);
            code |= m;
            int diff = ((2 * m + 1) * step) >> 3;
            predictor = std::clamp(code & 8 ? predictor - diff : predictor + diff, -32768, 32767);
            index = std::clamp(index + kIndex[m], 0, 88);
            if (i % 2 == 1) {
                pending = static_cast<uint8_t>(code);
            } else {
                out.push_back(static_cast<uint8_t>(pending | (code << 4)));
            }
        }
    }
    return out;
}

TEST(ImaBlocks, AgreeWithLibavcodecWithinTheRoundingOfShiftAndAdd)
{
    // libavcodec expands IMA WAV nibbles with the shift-and-add form, which
    // rounds each difference down by up to 3 more than the exact product;
    // the gap can build up over a block but the step indexes stay equal.
    for (uint32_t blockSize : {16u, 204u}) {
        SCOPED_TRACE(blockSize);
        const size_t blocks = 40;
        const std::vector<int16_t> pcm =
            MakeTestSignal(blocks * ImaBlockDecoder::SamplesPerBlock(blockSize), 9000, 3);
        std::vector<uint8_t> data = ImaEncode(pcm, blockSize, blocks);
        ASSERT_EQ(data.size(), blocks * blockSize);
        data.push_back(0x11);  // a partial block is ignored
        std::vector<int16_t> ours(blocks * ImaBlockDecoder::SamplesPerBlock(blockSize));
        ASSERT_EQ(ImaBlockDecoder::DecodeBlocks(ours.data(), data.data(), static_cast<uint32_t>(data.size()),
                                                blockSize),
                  static_cast<int>(2 * ours.size()));
        data.pop_back();
        const std::vector<int16_t> theirs = AvDecode("adpcm_ima_wav", data, 8000, 4, blockSize, blockSize);
        ASSERT_EQ(theirs.size(), ours.size());
        const size_t perBlock = ImaBlockDecoder::SamplesPerBlock(blockSize);
        for (size_t i = 0; i < ours.size(); ++i) {
            const int k = static_cast<int>(i % perBlock);
            ASSERT_LE(std::abs(ours[i] - theirs[i]), 3 * k) << "sample " << i;
        }
    }
}

TEST(ImaBlocks, WorkedValuesAndLimits)
{
    // Step 7, magnitude 7: (15 x 7) >> 3 = 13 (shift-and-add gives 11).
    const uint8_t block[16] = {0x00, 0x00, 0x00, 0x00, 0x07};
    int16_t out[25];
    ASSERT_EQ(ImaBlockDecoder::DecodeBlocks(out, block, 16, 16), 50);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 13);

    // A step index above 88 is taken as 88: the first difference is
    // (1 x 32767) >> 3 from a first sample of -100.
    const uint8_t high[16] = {0x9C, 0xFF, 0xFF, 0x00, 0x00};
    ASSERT_EQ(ImaBlockDecoder::DecodeBlocks(out, high, 16, 16), 50);
    EXPECT_EQ(out[0], -100);
    EXPECT_EQ(out[1], -100 + (32767 >> 3));

    EXPECT_EQ(ImaBlockDecoder::DecodeBlocks(out, high, 15, 16), 0);
    std::vector<uint8_t> forty(40, 0x88);
    std::vector<int16_t> two(50);
    EXPECT_EQ(ImaBlockDecoder::DecodeBlocks(two.data(), forty.data(), 40, 16), 100);
}

TEST(G711, TablesMatchLibavcodecAndWorkedValues)
{
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    struct Law {
        int law;
        const char* decoder;
    };
    for (Law l : {Law{G711Expander::MuLaw, "pcm_mulaw"}, Law{G711Expander::ALaw, "pcm_alaw"}}) {
        std::vector<int16_t> ours(256);
        ASSERT_EQ(G711Expander::Expand(l.law, ours.data(), all.data(), 256), 512);
        EXPECT_EQ(ours, AvDecode(l.decoder, all, 8000, 8, 1, 256)) << l.decoder;
    }
    EXPECT_EQ(G711Expander::Sample(G711Expander::MuLaw, 0xFF), 0);
    EXPECT_EQ(G711Expander::Sample(G711Expander::MuLaw, 0x7F), 0);
    EXPECT_EQ(G711Expander::Sample(G711Expander::MuLaw, 0x00), -32124);
    EXPECT_EQ(G711Expander::Sample(G711Expander::ALaw, 0xD5), 8);
    EXPECT_EQ(G711Expander::Sample(G711Expander::ALaw, 0x55), -8);
    EXPECT_EQ(G711Expander::Sample(G711Expander::ALaw, 0xAA), 32256);
}

}  // namespace
