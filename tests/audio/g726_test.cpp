// G.726 decoders against libavcodec's g726 (MSB first) and g726le decoders
// on code words from libavcodec's encoder, and the packing rules.
//
// libavcodec rounds the mixed scale factor Y as (YL + DIF x AL) >> 6, where
// the Recommendation (MIX) takes (YL >> 6) + DIF x AL / 64 rounded toward
// zero, and it leaks the zero coefficients by 2^-8 at 40 kbit/s where the
// Recommendation (UPB) uses 2^-9. We follow the Recommendation, so the
// samples differ by small amounts; the tests bound the difference and check
// that both decodes are equally close to the encoded signal. At 40 kbit/s
// libavcodec's encoder tracks its own leak, so its code words drift away in
// a decoder that follows the Recommendation; there a small encoder built on
// our own decoder state makes the code words instead.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/audio/g726_decoder.h"
#include "tests/audio/av_reference.h"

namespace {

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(reference.size(), test.size()); ++i) {
        signal += double(reference[i]) * reference[i];
        double d = double(reference[i]) - test[i];
        noise += d * d;
    }
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

std::vector<int16_t> DecodeMulti(int codeSize, const std::vector<uint8_t>& codes, size_t payloadSize)
{
    G726MultiDecoder decoder;
    EXPECT_EQ(decoder.Configure(codeSize * 8000), 0);
    std::vector<int16_t> out(codes.size() * 8 / codeSize + 8);
    size_t written = 0;
    for (size_t at = 0; at < codes.size(); at += payloadSize) {
        size_t n = std::min(payloadSize, codes.size() - at);
        written += decoder.Decode(out.data() + written, codes.data() + at, static_cast<uint32_t>(n)) / 2;
    }
    out.resize(written);
    return out;
}

// The Recommendation's quantiser decision levels (log domain) per rate.
const int kDecisions2[] = {260};
const int kDecisions3[] = {7, 217, 330};
const int kDecisions4[] = {-125, 79, 177, 245, 299, 348, 399};
const int kDecisions5[] = {-122, -16, 67, 138, 197, 249, 297, 338, 377, 412, 444, 474, 501, 527, 552};

// Encodes with our decoder as the tracking decoder; MSB-first packing.
std::vector<uint8_t> EncodeWithOurState(const std::vector<int16_t>& pcm, int codeSize)
{
    const int* levels[] = {kDecisions2, kDecisions3, kDecisions4, kDecisions5};
    const int counts[] = {1, 3, 7, 15};
    G726_STATE state;
    G726ResetState(&state);
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (int16_t x : pcm) {
        int d = x / 4 - state.SE;
        const bool negative = d < 0;
        d = std::abs(d);
        const int exp = d == 0 ? 0 : 31 - __builtin_clz(static_cast<unsigned>(d));
        const int dln = (exp << 7) + (((d << 7) >> exp) & 127) - (state.Y >> 2);
        int i = 0;
        while (i < counts[codeSize - 2] && levels[codeSize - 2][i] < dln)
            ++i;
        uint32_t code = negative ? ~static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
        if (codeSize != 2 && i == 0)
            code = ~0u;  // the zero level is sent as the negative one
        code &= (1u << codeSize) - 1;
        G726DecodeCode(&state, code, codeSize);
        bits = (bits << codeSize) | code;
        count += codeSize;
        while (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

struct RateCase {
    int codeSize;
    double minSnrVsLibav;  // dB between our samples and libavcodec's; 0: not compared
};

class G726Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(G726Rates, MultiDecoderAgreesWithLibavcodec)
{
    const RateCase c = GetParam();
    const std::vector<int16_t> pcm = MakeTestSignal(16000, 6000, 7);
    // Code words from our own encoder decode close to the signal.
    const std::vector<uint8_t> own = EncodeWithOurState(pcm, c.codeSize);
    const std::vector<int16_t> ownDecoded = DecodeMulti(c.codeSize, own, 37);
    EXPECT_GE(SnrDb(pcm, ownDecoded), 6.0 * c.codeSize - 4.0);
    if (c.minSnrVsLibav == 0)
        return;

    const std::vector<uint8_t> codes = AvEncode("g726", pcm, 8000, c.codeSize * 8000);
    ASSERT_FALSE(codes.empty());
    const std::vector<int16_t> theirs = AvDecode("g726", codes, 8000, c.codeSize, 0, codes.size());
    // Odd payload sizes exercise the carry-over between payloads; the
    // result must not depend on them.
    const std::vector<int16_t> ours = DecodeMulti(c.codeSize, codes, 37);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(ours, DecodeMulti(c.codeSize, codes, codes.size()));

    const double vsLibav = SnrDb(theirs, ours);
    const double oursVsInput = SnrDb(pcm, ours);
    const double theirsVsInput = SnrDb(pcm, theirs);
    EXPECT_GE(vsLibav, c.minSnrVsLibav);
    EXPECT_NEAR(oursVsInput, theirsVsInput, 1.0);
    RecordProperty("snr_vs_libav_db", std::to_string(vsLibav));
    RecordProperty("snr_vs_input_db", std::to_string(oursVsInput) + " / " + std::to_string(theirsVsInput));
}

INSTANTIATE_TEST_SUITE_P(Rates, G726Rates,
                         ::testing::Values(RateCase{2, 20.0}, RateCase{3, 25.0}, RateCase{4, 30.0},
                                           RateCase{5, 0}));

TEST(G726Fixed, MatchesMultiDecoderAndLibavcodecLowNibbleFirst)
{
    const std::vector<int16_t> pcm = MakeTestSignal(8000, 6000, 11);
    const std::vector<uint8_t> msbFirst = AvEncode("g726", pcm, 8000, 32000);
    ASSERT_FALSE(msbFirst.empty());
    std::vector<uint8_t> lowFirst(msbFirst.size());
    for (size_t i = 0; i < msbFirst.size(); ++i)
        lowFirst[i] = static_cast<uint8_t>((msbFirst[i] >> 4) | (msbFirst[i] << 4));

    G726FixedDecoder fixed;
    std::vector<int16_t> ours(lowFirst.size() * 2);
    ASSERT_EQ(fixed.Decode(ours.data(), lowFirst.data(), static_cast<uint32_t>(lowFirst.size())),
              static_cast<int>(4 * lowFirst.size()));
    // Same code words through the multi-rate decoder: identical wherever
    // 4 x SR fits in 16 bits (the fixed decoder wraps, the other clamps).
    const std::vector<int16_t> multi = DecodeMulti(4, msbFirst, msbFirst.size());
    ASSERT_EQ(multi.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        if (multi[i] != 32767 && multi[i] != -32768) {
            ASSERT_EQ(ours[i], multi[i]) << "sample " << i;
        }
    }
    const std::vector<int16_t> theirs = AvDecode("g726le", lowFirst, 8000, 4, 0, lowFirst.size());
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_GE(SnrDb(theirs, ours), 30.0);
}

TEST(G726Fixed, ByteOrderAndSilence)
{
    // 0x21 holds code word 1 in its low nibble: the same as MSB-first 0x12.
    G726FixedDecoder fixed;
    int16_t a[2];
    fixed.Decode(a, reinterpret_cast<const uint8_t*>("\x21"), 1);
    G726MultiDecoder multi;
    multi.Configure(32000);
    int16_t b[2];
    ASSERT_EQ(multi.Decode(b, reinterpret_cast<const uint8_t*>("\x12"), 1), 4);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);

    G726FixedDecoder fresh;
    std::vector<uint8_t> zeros(500, 0);
    std::vector<int16_t> out(1000, 7);
    fresh.Decode(out.data(), zeros.data(), 500);
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
}

std::vector<int16_t> DecodeAll(G726MultiDecoder& d, std::vector<uint8_t> payload)
{
    std::vector<int16_t> out(payload.size() * 4 + 4);
    int bytes = d.Decode(out.data(), payload.data(), static_cast<uint32_t>(payload.size()));
    out.resize(bytes > 0 ? bytes / 2 : 0);
    return out;
}

std::vector<int16_t> Concat(std::vector<int16_t> a, const std::vector<int16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(G726Multi, PackingAndCarryOver)
{
    const std::vector<uint8_t> bytes = {0xB5, 0x3C, 0xE1, 0x47, 0x9A};
    struct Case {
        int codeSize;
        size_t split;          // first payload's length
        size_t firstSamples;   // samples from the first payload
        size_t secondSamples;  // samples from the rest
    };
    // 24 kbit/s: one byte gives two code words and carries 2 bits;
    // 40 kbit/s: one byte gives one and carries 3; 16 kbit/s carries none.
    const Case cases[] = {{3, 1, 2, 11}, {5, 1, 1, 7}, {2, 3, 12, 8}, {4, 2, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeSize);
        G726MultiDecoder whole, split;
        whole.Configure(c.codeSize * 8000);
        split.Configure(c.codeSize * 8000);
        std::vector<int16_t> expected = DecodeAll(whole, bytes);
        std::vector<int16_t> first = DecodeAll(split, {bytes.begin(), bytes.begin() + c.split});
        std::vector<int16_t> second = DecodeAll(split, {bytes.begin() + c.split, bytes.end()});
        EXPECT_EQ(first.size(), c.firstSamples);
        EXPECT_EQ(second.size(), c.secondSamples);
        EXPECT_EQ(Concat(first, second), expected);
    }
}

TEST(G726Multi, ConfigureRefusalsResetAndEmptyPayloads)
{
    const std::vector<uint8_t> a = {0x9C, 0x31, 0xF0};
    const std::vector<uint8_t> b = {0x5A, 0x77, 0x08, 0xE3};
    for (uint32_t bad : {0u, 8000u, 20000u, 48000u, 64000u}) {
        G726MultiDecoder tried, plain;
        tried.Configure(24000);
        plain.Configure(24000);
        DecodeAll(tried, a);
        DecodeAll(plain, a);
        EXPECT_EQ(tried.Configure(bad), -1);
        EXPECT_EQ(tried.CodeSize(), 3);
        EXPECT_EQ(DecodeAll(tried, b), DecodeAll(plain, b)) << bad;
    }
    // A new configuration drops the carried bits and the state.
    G726MultiDecoder d, fresh;
    d.Configure(24000);
    DecodeAll(d, {0xFF});  // carries 2 bits
    ASSERT_EQ(d.Configure(24000), 0);
    fresh.Configure(24000);
    EXPECT_EQ(DecodeAll(d, b), DecodeAll(fresh, b));

    int16_t out[4];
    EXPECT_EQ(d.Decode(out, nullptr, 0), -1);
}

}  // namespace
