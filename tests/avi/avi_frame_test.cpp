// AVI frame chunks: where each kind's parts sit, the check values of the
// three variants, the refusal of chunks too short for their fields.
#include <gtest/gtest.h>

#include "tests/avi/avi_test_util.h"

namespace {

AVI_FRAME_FIELDS FrameFields(uint32_t kind, uint8_t flags, uint32_t codec = 0)
{
    AVI_FRAME_FIELDS s;
    s.kind = kind;
    s.codec = codec;
    s.info.time = 1767323045;
    s.info.camera = 3;
    s.info.mode = 2;
    s.info.flags = flags;
    return s;
}

TEST(AviFrame, PartsAndChecksOfEveryKind)
{
    const auto picture = Bytes(203, 9);
    struct Case {
        int variant;
        uint32_t kind;
        uint8_t flags;
        uint32_t checkBlock;
        AviCheck check;
        size_t checkSize;
    } cases[] = {
        {3, 2, AVI_INFO_DIGEST, 16, AviCheck::Md5, 16},
        {3, 3, AVI_INFO_CRC, 16, AviCheck::Crc16, 2},
        {3, 4, AVI_INFO_DIGEST | AVI_INFO_CRC, 16, AviCheck::Md5, 16},
        {3, 2, 0, 16, AviCheck::None, 0},
        {2, 2, AVI_INFO_DIGEST, 32, AviCheck::Md5, 16},  // variant 2: always 16
        {2, 2, AVI_INFO_CRC, 16, AviCheck::None, 0},     // no CRCs outside variant 3
        {2, 3, 0, 16, AviCheck::None, 0},
        {1, 2, AVI_INFO_CRC, 16, AviCheck::None, 0},
        {3, 2, AVI_INFO_DIGEST, 32, AviCheck::Md5, 32},  // stepped over with 32, compared over 16
        {3, 2, AVI_INFO_DIGEST, 8, AviCheck::Md5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " kind " << c.kind
                                        << " flags " << int(c.flags) << " block " << c.checkBlock);
        auto chunk = BuildAviFrameChunk(FrameFields(c.kind, c.flags, 6), c.variant, c.checkBlock, picture);
        AVI_FRAME_CHUNK p;
        ASSERT_TRUE(ParseAviFrameChunk(chunk.data(), chunk.size(), c.variant, c.checkBlock, &p));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_TRUE(p.hasInfo);
        EXPECT_EQ(p.info.camera, 3);
        EXPECT_EQ(p.info.mode, 2);
        EXPECT_EQ(p.info.time, 1767323045u);
        EXPECT_EQ(p.check, c.check);
        EXPECT_EQ(p.checkSize, c.checkSize);
        ASSERT_EQ(p.pictureLength, picture.size());
        EXPECT_EQ(0, std::memcmp(chunk.data() + p.pictureOffset, picture.data(), picture.size()));
        EXPECT_EQ(AviPictureCodec(p, c.variant), c.kind >= 3 && c.variant == 3 ? 6 : AviFamily(c.variant));
        const FrameCheck expect = c.check == AviCheck::None ? FrameCheck::Unchecked : FrameCheck::Pass;
        EXPECT_EQ(CheckAviFrame(chunk.data(), p), expect);
        if (c.check != AviCheck::None) {
            chunk[p.pictureOffset + 100] ^= 1;
            EXPECT_EQ(CheckAviFrame(chunk.data(), p), FrameCheck::Fail);
            chunk[p.pictureOffset + 100] ^= 1;
            // Bytes of the stored block past the digest's 16 are never compared.
            if (c.checkSize > 16) {
                chunk[p.checkOffset + 20] ^= 0xFF;
                EXPECT_EQ(CheckAviFrame(chunk.data(), p), FrameCheck::Pass);
            }
            chunk[p.checkOffset] ^= 0xFF;
            EXPECT_EQ(CheckAviFrame(chunk.data(), p), FrameCheck::Fail);
        }
    }
}

TEST(AviFrame, BareKindsAndKindFourCut)
{
    const auto picture = Bytes(50, 1);
    for (uint32_t kind : {0u, 1u}) {
        auto chunk = BuildAviFrameChunk(FrameFields(kind, AVI_INFO_DIGEST), 3, 16, picture);
        AVI_FRAME_CHUNK p;
        ASSERT_TRUE(ParseAviFrameChunk(chunk.data(), chunk.size(), 3, 16, &p));
        EXPECT_FALSE(p.hasInfo);
        EXPECT_EQ(p.pictureOffset, 4u);
        EXPECT_EQ(p.pictureLength, 50u);
        EXPECT_EQ(CheckAviFrame(chunk.data(), p), FrameCheck::Unchecked);
    }
    AVI_FRAME_FIELDS s = FrameFields(4, AVI_INFO_CRC, 8);
    s.trailing = 12;
    auto chunk = BuildAviFrameChunk(s, 3, 16, picture);
    AVI_FRAME_CHUNK p;
    ASSERT_TRUE(ParseAviFrameChunk(chunk.data(), chunk.size(), 3, 16, &p));
    EXPECT_EQ(p.pictureLength, 50u);
    EXPECT_EQ(p.codec, 8u);
    EXPECT_EQ(CheckAviFrame(chunk.data(), p), FrameCheck::Pass) << "the CRC covers the padding";
}

TEST(AviFrame, VariantOneDigestFramesAreWordReversedBehindAPrefix)
{
    const auto picture = Bytes(64, 3);
    for (uint8_t pal : {uint8_t(0), uint8_t(AVI_INFO_PAL)}) {
        auto chunk = BuildAviFrameChunk(FrameFields(2, AVI_INFO_DIGEST | pal), 1, 16, picture);
        AVI_FRAME_CHUNK p;
        ASSERT_TRUE(ParseAviFrameChunk(chunk.data(), chunk.size(), 1, 16, &p));
        EXPECT_TRUE(p.reverseWords);
        EXPECT_EQ(p.pictureOffset - p.dataOffset, pal ? 56u : 48u);
        EXPECT_EQ(CheckAviFrame(chunk.data(), p), FrameCheck::Pass);
        PrepareAviPicture(chunk.data(), p);
        ASSERT_EQ(p.pictureLength, picture.size());
        EXPECT_EQ(0, std::memcmp(chunk.data() + p.pictureOffset, picture.data(), picture.size()));
    }
    // Without a digest the picture goes to the decoder as it is.
    auto chunk = BuildAviFrameChunk(FrameFields(2, 0), 1, 16, picture);
    AVI_FRAME_CHUNK p;
    ASSERT_TRUE(ParseAviFrameChunk(chunk.data(), chunk.size(), 1, 16, &p));
    EXPECT_FALSE(p.reverseWords);
    EXPECT_EQ(0, std::memcmp(chunk.data() + p.pictureOffset, picture.data(), picture.size()));
}

TEST(AviFrame, ChunksShorterThanTheirFieldsShowNothing)
{
    const std::vector<uint8_t> none;
    struct Case {
        int variant;
        uint32_t kind;
        uint8_t flags;
        uint32_t checkBlock;
    } cases[] = {
        {3, 2, AVI_INFO_DIGEST, 16}, {3, 3, AVI_INFO_CRC, 16}, {3, 4, 0, 16},
        {1, 2, AVI_INFO_DIGEST | AVI_INFO_PAL, 16}, {3, 2, AVI_INFO_DIGEST, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        auto chunk = BuildAviFrameChunk(FrameFields(c.kind, c.flags), c.variant, std::min(c.checkBlock, 64u), none);
        AVI_FRAME_CHUNK p;
        // Every cut shorter than the fields is refused.
        const size_t whole = c.checkBlock > 64 ? chunk.size() + 1 : chunk.size();
        for (size_t n = 0; n < whole; ++n)
            EXPECT_FALSE(ParseAviFrameChunk(chunk.data(), n, c.variant, c.checkBlock, &p)) << n;
    }
    uint8_t kindSeven[12] = {7};
    AVI_FRAME_CHUNK p;
    EXPECT_FALSE(ParseAviFrameChunk(kindSeven, sizeof kindSeven, 3, 16, &p));
    uint8_t bare[4] = {0};
    EXPECT_FALSE(ParseAviFrameChunk(bare, 4, 3, 16, &p));
}

}  // namespace
