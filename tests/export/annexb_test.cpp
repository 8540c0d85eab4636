// Annex B splitting: start codes of both lengths, stuffing zeros, the
// parameter sets a container header keeps.
#include <gtest/gtest.h>

#include <vector>

#include "app/export/annexb.h"
#include "common/start_code.h"

TEST(AnnexB, SplitsUnitsAndDropsStuffing)
{
    // 4-byte code SPS, 3-byte code PPS, IDR slice followed by two stuffing zeros.
    const std::vector<uint8_t> s = {0xAA, 0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3,
                                    0,    0, 1, 0x65, 4, 5, 0,  0};
    const std::vector<NAL_SPAN> nals = SplitAnnexB(s.data(), s.size());
    ASSERT_EQ(nals.size(), 3u);
    EXPECT_EQ(nals[0].type, 7);
    EXPECT_EQ(nals[0].length, 3u);  // the zero before the next code is not the unit's
    EXPECT_EQ(nals[1].type, 8);
    EXPECT_EQ(nals[2].type, 5);
    EXPECT_EQ(nals[2].length, 3u);
    EXPECT_EQ(ParameterSets(s.data(), s.size()),
              (std::vector<uint8_t>{0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3}));
    EXPECT_EQ(LengthPrefixed(s.data(), s.size()),
              (std::vector<uint8_t>{0, 0, 0, 3, 0x67, 1, 2, 0, 0, 0, 2, 0x68, 3, 0, 0, 0, 3, 0x65, 4, 5}));
}

TEST(AnnexB, NoStartCodeOrNoSpsGivesNothing)
{
    const std::vector<uint8_t> plain = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(SplitAnnexB(plain.data(), plain.size()).empty());
    const std::vector<uint8_t> ppsOnly = {0, 0, 1, 0x68, 3, 0, 0, 1, 0x41, 9};
    EXPECT_TRUE(ParameterSets(ppsOnly.data(), ppsOnly.size()).empty());
    EXPECT_TRUE(SplitAnnexB(nullptr, 0).empty());
    const std::vector<uint8_t> cut = {0, 0, 1};
    EXPECT_TRUE(SplitAnnexB(cut.data(), cut.size()).empty());
}

TEST(AnnexB, StartCodeScanFindsTheFirstCodeAtOrAfter)
{
    // Every string of up to 7 bytes of 0, 1 and 2, from every offset: the
    // scan agrees with the definition.
    for (size_t length = 0; length <= 7; ++length) {
        size_t strings = 1;
        for (size_t i = 0; i < length; ++i)
            strings *= 3;
        for (size_t code = 0; code < strings; ++code) {
            std::vector<uint8_t> s(length);
            for (size_t i = 0, c = code; i < length; ++i, c /= 3)
                s[i] = uint8_t(c % 3);
            for (size_t from = 0; from <= length + 1; ++from) {
                size_t expected = length;
                for (size_t i = from; i + 2 < length; ++i) {
                    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
                        expected = i;
                        break;
                    }
                }
                ASSERT_EQ(NextStartCode(s.data(), length, from), expected) << "length " << length << " string "
                                                                            << code << " from " << from;
            }
        }
    }
}
