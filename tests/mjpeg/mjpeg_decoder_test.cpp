// CMjpegDecoder: result and stored size, output formats, the RTP/JPEG header
// forms, and the status codes of its failures.
#include "app/video/kernels/kernels.h"
#include "app/video/mjpeg/jpeg_frame_size.h"
#include "app/video/mjpeg/mjpeg_decoder.h"
#include "platform/last_error.h"
#include "tests/mjpeg/jpeg_fixtures.h"

#include <gtest/gtest.h>

namespace {

size_t SofOffset(const Bytes& jpeg)
{
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i;
    ADD_FAILURE() << "no SOF0";
    return 0;
}

class MjpegDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_decoder.Create()); }

    int Decode(const Bytes& jpeg) { return m_decoder.Decode(m_out.data(), jpeg.data(), static_cast<int>(jpeg.size())); }
    int DecodeRtp(const Bytes& payload)
    {
        return m_decoder.DecodeRtp(m_out.data(), payload.data(), static_cast<int>(payload.size()));
    }
    // Planar420 output of the reference picture, as the decoder lays it out.
    static Bytes Planar(const PLANES_COPY& ref)
    {
        Bytes out = ref.y;
        for (const Bytes* plane : {&ref.u, &ref.v})
            for (int r = 0; r < ref.height / 2; ++r)
                for (int c = 0; c < ref.width / 2; ++c)
                    out.push_back((*plane)[static_cast<size_t>(r) * ref.chromaWidth + c]);
        return out;
    }
    Bytes Output(size_t n) const { return Bytes(m_out.begin(), m_out.begin() + static_cast<long>(n)); }

    CMjpegDecoder m_decoder;
    Bytes m_out = Bytes(PICTURE_BUFFER_SIZE, 0xEE);
};

TEST_F(MjpegDecoderTest, DecodesToPlanarWithSizeInResult)
{
    const Bytes jpeg = EncodeAvJpeg(MakePattern(704, 480, Sampling::S420, 6), Sampling::S420);
    const PLANES_COPY ref = DecodeAvJpeg(jpeg);
    EXPECT_EQ(m_decoder.OutputFormat(), CMjpegDecoder::FORMAT_PLANAR420);
    EXPECT_EQ(Decode(jpeg), (480 << 16) | 704);
    EXPECT_EQ(GetLastError(), DECODE_OK);
    EXPECT_EQ(m_decoder.Width(), 704);
    EXPECT_EQ(m_decoder.Height(), 480);
    const Bytes planar = Planar(ref);
    EXPECT_TRUE(Output(planar.size()) == planar);
    EXPECT_EQ(m_out[planar.size()], 0xEE);
}

TEST_F(MjpegDecoderTest, Yuy2PacksThePlanes)
{
    const Bytes jpeg = EncodeAvJpeg(MakePattern(48, 32, Sampling::S422, 2), Sampling::S422);
    const PLANES_COPY ref = DecodeAvJpeg(jpeg);
    m_decoder.SetOutputFormat(CMjpegDecoder::FORMAT_YUY2);
    ASSERT_EQ(Decode(jpeg), (32 << 16) | 48);
    // 4:2:2 source: chroma row r/2 of the output is the average of rows r&~1 and r|1.
    for (int r = 0; r < 32; ++r)
        for (int x = 0; x < 48; x += 2) {
            const uint8_t* px = &m_out[static_cast<size_t>(r) * 96 + 2 * x];
            const size_t c0 = static_cast<size_t>(r & ~1) * ref.chromaWidth + x / 2;
            const size_t c1 = c0 + ref.chromaWidth;
            ASSERT_EQ(px[0], ref.y[static_cast<size_t>(r) * 48 + x]);
            ASSERT_EQ(px[2], ref.y[static_cast<size_t>(r) * 48 + x + 1]);
            ASSERT_EQ(px[1], (ref.u[c0] + ref.u[c1] + 1) >> 1) << r << "," << x;
            ASSERT_EQ(px[3], (ref.v[c0] + ref.v[c1] + 1) >> 1) << r << "," << x;
        }
    EXPECT_EQ(m_out[48 * 32 * 2], 0xEE);
}

TEST_F(MjpegDecoderTest, PackedFormatsUseTheKernels)
{
    // An odd-sized picture, so the chroma stride differs from width / 2.
    const Bytes jpeg = EncodeAvJpeg(MakePattern(37, 23, Sampling::S420, 4), Sampling::S420);
    const PLANES_COPY ref = DecodeAvJpeg(jpeg);
    struct Case {
        int format;
        int bytesPerPixel;
        void (*convert)(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int);
    };
    for (const Case& c : {Case{CMjpegDecoder::FORMAT_YUY2, 2, ConvertToYuy2},
                          Case{CMjpegDecoder::FORMAT_BGR24, 3, ConvertToBgr24}}) {
        Bytes expect(37 * 23 * 3, 0xEE);
        c.convert(expect.data(), 37 * c.bytesPerPixel, ref.y.data(), ref.u.data(), ref.v.data(), 37,
                  ref.chromaWidth, 37, 23);
        m_out.assign(m_out.size(), 0xEE);
        m_decoder.SetOutputFormat(c.format);
        ASSERT_EQ(Decode(jpeg), (23 << 16) | 37);
        EXPECT_TRUE(Output(expect.size()) == expect) << c.format;
    }
}

TEST_F(MjpegDecoderTest, RtpHeaderForms)
{
    const PLANES_COPY src = MakePattern(64, 48, Sampling::S420, 8);
    const Bytes plain = EncodeTurboJpeg(src, 60);
    const Bytes restart = EncodeTurboJpeg(src, 60, 2);
    const Bytes planar = Planar(DecodeAvJpeg(plain));
    const size_t n = planar.size();

    ASSERT_EQ(DecodeRtp(MakeRtpPayload(SplitJpeg(plain), 60)), (48 << 16) | 64);
    EXPECT_TRUE(Output(n) == planar);
    m_out.assign(m_out.size(), 0);
    ASSERT_EQ(DecodeRtp(MakeRtpPayload(SplitJpeg(restart), 60, 2)), (48 << 16) | 64);
    EXPECT_TRUE(Output(n) == Planar(DecodeAvJpeg(restart)));
}

TEST_F(MjpegDecoderTest, FailuresKeepTheStoredSize)
{
    const Bytes jpeg = EncodeAvJpeg(MakePattern(32, 16, Sampling::S420, 1), Sampling::S420);
    ASSERT_NE(Decode(jpeg), 0);
    Bytes rtp = MakeRtpPayload(SplitJpeg(jpeg), 50, 4);

    struct Case {
        const char* name;
        Bytes data;
        bool rtp;
        int status;
    };
    // Headers announcing more than a picture buffer holds.
    Bytes bigSof = jpeg;
    const size_t sof = SofOffset(bigSof);
    bigSof[sof + 5] = 0x06, bigSof[sof + 6] = 0x00, bigSof[sof + 7] = 0x08, bigSof[sof + 8] = 0x08;
    Bytes bigRtp = rtp;
    bigRtp[6] = bigRtp[7] = 255;
    const Case cases[] = {
        {"sof over the buffer", bigSof, false, DECODE_MALFORMED},
        {"rtp header over the buffer", bigRtp, true, DECODE_MALFORMED},
        {"garbage", Bytes(64, 0x11), false, DECODE_REJECTED},
        {"grey picture", EncodeGrayJpeg(16, 16), false, DECODE_REJECTED},
        {"rtp shorter than 8", Bytes(7, 0), true, DECODE_MALFORMED},
        {"rtp restart header cut", Bytes(rtp.begin(), rtp.begin() + 11), true, DECODE_MALFORMED},
        {"rtp tables beyond data", {0, 0, 0, 0, 1, 255, 4, 2, 0, 0, 0, 200, 1, 2}, true, DECODE_REJECTED},
        {"too big for the buffers", EncodeAvJpeg(MakePattern(2048, 1544, Sampling::S420, 1), Sampling::S420, 31),
         false, DECODE_MALFORMED},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        const int r = c.rtp ? DecodeRtp(c.data) : Decode(c.data);
        EXPECT_EQ(r, 0) << c.name;
        EXPECT_EQ(GetLastError(), c.status) << c.name;
        EXPECT_EQ(m_decoder.Width(), 32) << c.name;
        EXPECT_EQ(m_decoder.Height(), 16) << c.name;
    }
    m_decoder.SetOutputFormat(7);
    EXPECT_EQ(Decode(jpeg), 0);
    EXPECT_EQ(GetLastError(), DECODE_REJECTED);
}

// The marker walk that finds the announced size, and where it gives up.
TEST(JpegFrameSize, WalksToTheFirstSof)
{
    const Bytes jpeg = EncodeAvJpeg(MakePattern(32, 16, Sampling::S420, 1), Sampling::S420);
    const size_t sof = SofOffset(jpeg);
    Bytes filled = jpeg;
    filled.insert(filled.begin() + 2, {0xFF, 0xFF});  // fill bytes before a marker
    Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
    scanFirst.insert(scanFirst.end(), jpeg.begin() + 2, jpeg.end());
    Bytes longSegment = jpeg;
    longSegment[4] = 0xFF;  // the first segment runs past the end
    struct Case {
        const char* name;
        Bytes data;
        bool found;
    } cases[] = {
        {"plain", jpeg, true},
        {"fill bytes", filled, true},
        {"no SOI", Bytes(jpeg.begin() + 2, jpeg.end()), false},
        {"cut inside the SOF", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(sof) + 6), false},
        {"scan before the SOF", scanFirst, false},
        {"segment past the end", longSegment, false},
        {"garbage after SOI", {0xFF, 0xD8, 0x12, 0x34, 0x56}, false},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(ReadJpegFrameSize(c.data.data(), c.data.size(), &w, &h), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(w, 32) << c.name;
            EXPECT_EQ(h, 16) << c.name;
        }
    }
}

TEST(MjpegDecoder, WithoutBridgeDecoder)
{
    CMjpegDecoder decoder;
    uint8_t out[16];
    const uint8_t data[16] = {};
    EXPECT_EQ(decoder.Decode(out, data, 16), 0);
    EXPECT_EQ(GetLastError(), DECODE_NO_DECODER);
    EXPECT_EQ(decoder.DecodeRtp(out, data, 16), 0);
    EXPECT_EQ(GetLastError(), DECODE_NO_DECODER);

    ASSERT_TRUE(decoder.Create());
    decoder.SetOutputFormat(CMjpegDecoder::FORMAT_BGR24);
    decoder.Destroy();
    EXPECT_EQ(decoder.OutputFormat(), CMjpegDecoder::FORMAT_PLANAR420);
    EXPECT_EQ(decoder.Decode(out, data, 16), 0);
    EXPECT_EQ(GetLastError(), DECODE_NO_DECODER);
}

TEST(MjpegDecoder, CreateReportsTheLockError)
{
    CMjpegDecoder decoder;
    // The lock is the first member; make it report a failed construction.
    reinterpret_cast<CObjectLock*>(&decoder)->SetErrorForTest(1450);
    EXPECT_FALSE(decoder.Create());
    EXPECT_EQ(GetLastError(), 1450);
    reinterpret_cast<CObjectLock*>(&decoder)->SetErrorForTest(0);
}

}  // namespace
