// jalvo against libavcodec's own decode: plain 4:2:0 frames, 4:2:2 frames
// halved by row averages, RTP/JPEG payloads cut from real JPEGs, the restart
// interval's lifetime, and malformed input.
#include "libs/jalvo/jalvo.h"
#include "tests/mjpeg/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Lets the unique_ptr free the decoder through jalvo_delete_decoder, so each test releases its
// decoder even when an ASSERT leaves the test body early.
struct DecoderDeleter {
    void operator()(JALVO_DECODER* d) const { jalvo_delete_decoder(d); }
};
using Decoder = std::unique_ptr<JALVO_DECODER, DecoderDeleter>;

Decoder NewDecoder()
{
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a null decoder is still reported, and the caller's first use then fails.
    Decoder d(jalvo_create_decoder());
    EXPECT_NE(d, nullptr);
    return d;
}

// Packs h rows of w bytes, read stride bytes apart, into one tight buffer so pictures with
// different strides compare byte for byte; with stride 48, w 33 and h 2, row 1 is read from p + 48
// and the result holds 66 bytes.
Bytes PlaneOf(const uint8_t* p, int stride, int w, int h)
{
    Bytes out(static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r)
        std::memcpy(&out[static_cast<size_t>(r) * w], p + static_cast<ptrdiff_t>(r) * stride, w);
    return out;
}

// The jalvo picture as 4:2:0 planes.
PLANES_COPY Copy420(const PICTURE_PLANES& p)
{
    PLANES_COPY c;
    c.width = p.width;
    c.height = p.height;
    // Chroma width rounds up and height rounds down: a 33 x 17 picture gives 17 x 8 chroma planes.
    c.chromaWidth = (p.width + 1) / 2;
    c.chromaHeight = p.height / 2;
    c.y = PlaneOf(p.y, p.strideY, p.width, p.height);
    c.u = PlaneOf(p.u, p.strideU, c.chromaWidth, c.chromaHeight);
    c.v = PlaneOf(p.v, p.strideV, c.chromaWidth, c.chromaHeight);
    return c;
}

// The reference picture cut to the same 4:2:0 rows.
PLANES_COPY Cut420(const PLANES_COPY& ref)
{
    // Resizing keeps whole leading rows because the row length is unchanged, so any reference
    // chroma rows beyond height / 2 are dropped.
    PLANES_COPY c = ref;
    c.chromaHeight = ref.height / 2;
    c.u.resize(static_cast<size_t>(c.chromaWidth) * c.chromaHeight);
    c.v.resize(c.u.size());
    return c;
}

void ExpectSamePicture(const PLANES_COPY& a, const PLANES_COPY& b)
{
    // Sizes are asserted first so the plane comparisons below only run on pictures of equal
    // dimensions.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_TRUE(a.y == b.y) << "Y differs";
    EXPECT_TRUE(a.u == b.u) << "U differs";
    EXPECT_TRUE(a.v == b.v) << "V differs";
}

int DecodePlain(JALVO_DECODER* d, PICTURE_PLANES* pic, const Bytes& jpeg)
{
    return jalvo_decode_frame(d, pic, jpeg.data(), static_cast<int>(jpeg.size()));
}

// Decodes an RTP payload the way CMjpegDecoder::DecodeRtp reads its header.
int DecodeRtp(JALVO_DECODER* d, PICTURE_PLANES* pic, const Bytes& payload)
{
    // In the RTP/JPEG main header, type values with bit 0x40 carry a four-byte restart header
    // after the eight main bytes; its first two bytes hold the interval.
    const size_t header = (payload[4] & 0x40) ? 12 : 8;
    if (header == 12)
        jalvo_set_restart_interval(d, (payload[8] << 8) | payload[9]);
    // Byte 5 is Q, and bytes 6 and 7 give width and height in 8-pixel units, so a width byte of 88
    // means 704 pixels.
    return jalvo_decode_rtp_frame(d, pic, payload[5], payload[6] * 8, payload[7] * 8, payload.data() + header,
                                  static_cast<int>(payload.size() - header));
}

TEST(Jalvo, Plain420EqualsLibavcodec)
{
    Decoder d = NewDecoder();
    // Odd sizes such as 33 x 17 exercise partial blocks and the chroma rounding in Copy420; 16 x
    // 16 is a single block row.
    for (auto [w, h] : {std::pair{704, 480}, std::pair{33, 17}, std::pair{16, 16}}) {
        const Bytes jpeg = EncodeAvJpeg(MakePattern(w, h, Sampling::S420, w), Sampling::S420);
        const PLANES_COPY ref = DecodeAvJpeg(jpeg);
        PICTURE_PLANES pic;
        // Both fields are filled beforehand and checked afterwards: a successful decode must leave
        // them unchanged.
        pic.reserved = 77;
        pic.frameNum = 5;
        ASSERT_EQ(DecodePlain(d.get(), &pic, jpeg), JALVO_PICTURE) << w << "x" << h;
        EXPECT_EQ(pic.reserved, 77);
        EXPECT_EQ(pic.frameNum, 5);
        ExpectSamePicture(Copy420(pic), Cut420(ref));
    }
}

TEST(Jalvo, Plain422RowsAreAveraged)
{
    Decoder d = NewDecoder();
    for (auto [w, h] : {std::pair{64, 48}, std::pair{35, 21}}) {
        const Bytes jpeg = EncodeAvJpeg(MakePattern(w, h, Sampling::S422, 3), Sampling::S422);
        const PLANES_COPY ref = DecodeAvJpeg(jpeg);
        // Confirms the reference kept full-height 4:2:2 chroma before it is halved below.
        ASSERT_EQ(ref.chromaHeight, h);
        PLANES_COPY expect = Cut420(ref);
        for (Bytes* plane : {&expect.u, &expect.v}) {
            // The source plane is picked by which expected plane is being filled.
            const Bytes& src = plane == &expect.u ? ref.u : ref.v;
            // Each output chroma row i is the rounded mean of source rows 2i and 2i + 1; values 10
            // and 13 give (10 + 13 + 1) >> 1 = 12. With h = 21 only 10 rows are made and the last
            // source row is unused.
            for (int i = 0; i < h / 2; ++i)
                for (int x = 0; x < ref.chromaWidth; ++x) {
                    const int a = src[static_cast<size_t>(2 * i) * ref.chromaWidth + x];
                    const int b = src[static_cast<size_t>(2 * i + 1) * ref.chromaWidth + x];
                    (*plane)[static_cast<size_t>(i) * ref.chromaWidth + x] = static_cast<uint8_t>((a + b + 1) >> 1);
                }
        }
        PICTURE_PLANES pic;
        ASSERT_EQ(DecodePlain(d.get(), &pic, jpeg), JALVO_PICTURE);
        ExpectSamePicture(Copy420(pic), expect);
    }
}

TEST(Jalvo, RtpScaledTablesDecodeAsOriginal)
{
    // libjpeg-turbo's quality scaling is the RTP/JPEG one for Q 1..99.
    Decoder d = NewDecoder();
    const PLANES_COPY src = MakePattern(96, 64, Sampling::S420, 9);
    // Q values 1 to 99 make the payload carry no tables, so the decoder must rebuild them from Q
    // alone.
    for (int q : {5, 50, 80, 99}) {
        const Bytes jpeg = EncodeTurboJpeg(src, q);
        const PLANES_COPY ref = DecodeAvJpeg(jpeg);
        PICTURE_PLANES pic;
        ASSERT_EQ(DecodeRtp(d.get(), &pic, MakeRtpPayload(SplitJpeg(jpeg), q)), JALVO_PICTURE) << q;
        ExpectSamePicture(Copy420(pic), Cut420(ref));
    }
}

TEST(Jalvo, RtpInBandTablesDecodeAsOriginal)
{
    Decoder d = NewDecoder();
    const PLANES_COPY src = MakePattern(80, 48, Sampling::S420, 4);
    const Bytes jpegs[] = {EncodeAvJpeg(src, Sampling::S420, 3), EncodeTurboJpeg(src, 90)};
    for (const Bytes& jpeg : jpegs)
        for (int precision : {0, 1}) {
            const PLANES_COPY ref = DecodeAvJpeg(jpeg);
            PICTURE_PLANES pic;
            // Q 255 puts the tables in the payload; both precision values are tried and must
            // decode to the same picture.
            ASSERT_EQ(DecodeRtp(d.get(), &pic, MakeRtpPayload(SplitJpeg(jpeg), 255, 0, precision)), JALVO_PICTURE);
            ExpectSamePicture(Copy420(pic), Cut420(ref));
        }
}

TEST(Jalvo, RestartIntervalLastsOneFrame)
{
    Decoder d = NewDecoder();
    const PLANES_COPY src = MakePattern(128, 64, Sampling::S420, 2);
    const Bytes jpeg = EncodeTurboJpeg(src, 75, 3);
    const JPEG_PARTS parts = SplitJpeg(jpeg);
    // The encoder must really have written interval 3, or the restart-header case below would
    // prove nothing.
    ASSERT_EQ(parts.restartInterval, 3);
    const PLANES_COPY ref = Cut420(DecodeAvJpeg(jpeg));
    PICTURE_PLANES pic;

    // With the restart header the markers in the scan are understood.
    ASSERT_EQ(DecodeRtp(d.get(), &pic, MakeRtpPayload(parts, 75, 3)), JALVO_PICTURE);
    ExpectSamePicture(Copy420(pic), ref);

    // The next frame has no restart header: no DRI, so the markers are
    // taken for data and the picture differs.
    const Bytes noRestart = MakeRtpPayload(parts, 75);
    // Either an error or a differing picture is accepted, since the decoder may or may not reject
    // the stray markers.
    int r = DecodeRtp(d.get(), &pic, noRestart);
    EXPECT_TRUE(r != JALVO_PICTURE || Copy420(pic).y != ref.y);

    // A plain decode between set and RTP decode also clears the interval.
    jalvo_set_restart_interval(d.get(), 3);
    ASSERT_EQ(DecodePlain(d.get(), &pic, jpeg), JALVO_PICTURE);
    r = DecodeRtp(d.get(), &pic, noRestart);
    EXPECT_TRUE(r != JALVO_PICTURE || Copy420(pic).y != ref.y);
    // The setter returns the interval it stored, showing the decoder still takes a new one.
    EXPECT_EQ(jalvo_set_restart_interval(d.get(), 9), 9);
}

TEST(Jalvo, MalformedInput)
{
    Decoder d = NewDecoder();
    const Bytes jpeg = EncodeAvJpeg(MakePattern(32, 32, Sampling::S420, 1), Sampling::S420);
    const Bytes payload = MakeRtpPayload(SplitJpeg(jpeg), 255);
    PICTURE_PLANES pic;
    // Sentinel width: each failing call below must leave the picture untouched.
    pic.width = 1234;

    EXPECT_EQ(jalvo_decode_frame(d.get(), &pic, jpeg.data(), 0), JALVO_ERROR);
    EXPECT_EQ(jalvo_decode_frame(d.get(), &pic, nullptr, 10), JALVO_ERROR);
    EXPECT_EQ(jalvo_decode_frame(nullptr, &pic, jpeg.data(), 10), JALVO_ERROR);
    const Bytes garbage(300, 0x5A);
    // Garbage may end as no picture or as any lower result code, so only an upper bound is
    // checked.
    EXPECT_LE(DecodePlain(d.get(), &pic, garbage), JALVO_NO_PICTURE);
    // A picture the program cannot show as 4:2:0 (one grey plane).
    EXPECT_EQ(DecodePlain(d.get(), &pic, EncodeGrayJpeg(32, 16)), JALVO_ERROR);
    // A header declaring 65535 x 65535 is refused before any allocation.
    Bytes huge = jpeg;
    // Finds the SOF0 marker; bytes 5 to 8 after it are the height and width, and the loop bound
    // keeps all four writes inside the buffer.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    EXPECT_EQ(DecodePlain(d.get(), &pic, huge), JALVO_ERROR);
    EXPECT_EQ(pic.width, 1234);
    // So is one a little larger than a picture buffer holds (2056 x 1536).
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // Height 0x0600 is 1536 and width 0x0808 is 2056; the same marker is found again
            // because only bytes after it changed.
            huge[i + 5] = 0x06, huge[i + 6] = 0x00, huge[i + 7] = 0x08, huge[i + 8] = 0x08;
            break;
        }
    EXPECT_EQ(DecodePlain(d.get(), &pic, huge), JALVO_ERROR);
    EXPECT_EQ(pic.width, 1234);

    // In-band table header longer than the data, or cut short.
    const int tableLength = (payload[10] << 8) | payload[11];
    // Four header bytes plus the tables, minus one byte, so the tables end past the data.
    EXPECT_EQ(jalvo_decode_rtp_frame(d.get(), &pic, 255, 32, 32, payload.data() + 8, 4 + tableLength - 1),
              JALVO_NO_PICTURE);
    // Three bytes cannot even hold the four-byte table header.
    EXPECT_EQ(jalvo_decode_rtp_frame(d.get(), &pic, 255, 32, 32, payload.data() + 8, 3), JALVO_NO_PICTURE);
    // Q 300 lies outside the byte range a header can carry, and a negative length is refused
    // outright.
    EXPECT_EQ(jalvo_decode_rtp_frame(d.get(), &pic, 300, 32, 32, payload.data() + 8, 40), JALVO_ERROR);
    EXPECT_EQ(jalvo_decode_rtp_frame(d.get(), &pic, 50, 32, 32, payload.data() + 8, -1), JALVO_ERROR);
    EXPECT_EQ(pic.width, 1234);

    // The decoder still works afterwards.
    EXPECT_EQ(DecodeRtp(d.get(), &pic, payload), JALVO_PICTURE);
    EXPECT_EQ(pic.width, 32);
    // Deleting a null decoder is expected to simply return.
    jalvo_delete_decoder(nullptr);
}

}  // namespace
