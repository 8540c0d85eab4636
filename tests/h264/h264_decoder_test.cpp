// CH264Decoder on libx264 streams: pictures equal libavcodec's decode, the
// synchronisation rules, size changes, damage and output conversions.
#include "app/video/h264/h264_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/video/h264/h264_syntax.h"
#include "platform/last_error.h"
#include "tests/h264/h264_test_streams.h"

namespace {

// The outcome of one Decode call: its return value, the last-error status just after it, and the
// size it reported.
struct Decoded {
    bool ok = false;
    int status = 0;
    uint32_t width = 0, height = 0;
};

class H264DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        out.assign(PICTURE_BUFFER_SIZE, 0);
        ASSERT_TRUE(decoder.Create());
        decoder.SetOutputFormat(CH264Decoder::kPlanar420);
    }

    Decoded Decode(const std::vector<uint8_t>& frame, bool check = true)
    {
        // Starting at 99 shows whether a failing call wrote 0 to the size or left it alone.
        uint32_t size[2] = {99, 99};
        Decoded d;
        // Stream number 1 and the full buffer. check is the frame_num gap check that
        // SynchronisationRules turns off at its end.
        d.ok = decoder.Decode(1, out.data(), out.size(), size, frame.data(), frame.size(), check);
        // The status is read straight after the call, before any other call can change it.
        d.status = GetLastError();
        d.width = size[0];
        d.height = size[1];
        return d;
    }

    void ExpectPicture(const RefPicture& ref, const Decoded& d, const char* what)
    {
        ASSERT_TRUE(d.ok) << what << " status " << d.status;
        ASSERT_EQ(d.width, static_cast<uint32_t>(ref.width)) << what;
        ASSERT_EQ(d.height, static_cast<uint32_t>(ref.height)) << what;
        // Only ref.planar.size() bytes are compared, which fits planar output. The packed formats
        // have their own tests.
        ASSERT_EQ(0, std::memcmp(out.data(), ref.planar.data(), ref.planar.size())) << what;
    }

    CH264Decoder decoder;
    std::vector<uint8_t> out;
};

// Every picture of streams at the recorders' sizes, both frame layouts.
TEST_F(H264DecoderTest, PicturesEqualLibavcodec)
{
    struct Case {
        int width, height, frames;
        bool lengthHeader, interlaced;
    };
    // Each row is width, height, frame count, length header and interlaced (MBAFF).
    const Case cases[] = {
        {352, 240, 10, false, false},  {704, 576, 6, true, false},  {704, 576, 6, false, true},
        {1280, 720, 5, true, false},   {1920, 1080, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.lengthHeader ? " header" : "")
                                        << (c.interlaced ? " mbaff" : ""));
        StreamOptions o;
        o.width = c.width;
        o.height = c.height;
        o.frames = c.frames;
        o.gop = 3;
        o.interlaced = c.interlaced;
        auto units = EncodeH264(o);
        auto refs = ReferenceDecode(units);
        ASSERT_EQ(refs.size(), units.size());
        // Length-header cases wrap every unit with WithLengthHeader and need stuffing 1.
        decoder.SetStuffing(c.lengthHeader ? 1 : 0);
        for (size_t i = 0; i < units.size(); ++i) {
            auto frame = c.lengthHeader ? WithLengthHeader(units[i]) : units[i];
            // With gop 3 the key frames are 0, 3, 6 and 9.
            EXPECT_EQ(decoder.IsKeyFrame(frame.data(), frame.size()), i % 3 == 0) << i;
            EXPECT_TRUE(decoder.HasSlice(frame.data(), frame.size()));
            ExpectPicture(refs[i], Decode(frame), "frame");
        }
    }
}

TEST_F(H264DecoderTest, SynchronisationRules)
{
    StreamOptions o;
    o.frames = 9;
    o.gop = 4;  // IDR at 0, 4, 8
    auto units = EncodeH264(o);
    auto refs = ReferenceDecode(units);

    // A predicted slice before any key frame is refused.
    Decoded d = Decode(units[1]);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.status, DECODE_OUT_OF_SYNC);
    EXPECT_EQ(d.width, 0u);

    // SPS + PPS + IDR decodes while resync is set and clears it.
    EXPECT_TRUE(decoder.IsResyncing());
    ExpectPicture(refs[0], Decode(units[0]), "idr");
    EXPECT_FALSE(decoder.IsResyncing());
    ExpectPicture(refs[1], Decode(units[1]), "p1");

    // Skipping frame 2: frame 3's frame_num jumps, -3, and every predicted
    // slice after it is refused until the next IDR.
    for (int i : {3, 2, 3}) {
        d = Decode(units[i]);
        EXPECT_EQ(d.status, DECODE_OUT_OF_SYNC) << i;
        EXPECT_TRUE(decoder.IsResyncing());
    }
    // Frames 4 to 8 decode from the IDRs at 4 and 8.
    for (int i = 4; i < 9; ++i)
        ExpectPicture(refs[i], Decode(units[i]), "after idr");

    // With the check off a gap is not noticed.
    decoder.Destroy();
    ASSERT_TRUE(decoder.Create());
    ExpectPicture(refs[0], Decode(units[0], false), "idr");
    EXPECT_TRUE(Decode(units[2], false).ok);
}

TEST_F(H264DecoderTest, FramesWithoutSlices)
{
    auto units = EncodeH264(StreamOptions{});
    auto refs = ReferenceDecode(units);
    ExpectPicture(refs[0], Decode(units[0]), "idr");

    // SEI only: handed to the bridge, no picture, -2; not a key frame.
    const std::vector<uint8_t> sei = {0, 0, 0, 1, 0x06, 0x05, 0x01, 0x00, 0x80};
    EXPECT_FALSE(decoder.IsKeyFrame(sei.data(), sei.size()));
    EXPECT_FALSE(decoder.HasSlice(sei.data(), sei.size()));
    Decoded d = Decode(sei);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.status, DECODE_MALFORMED);
    // The references survive it.
    ExpectPicture(refs[1], Decode(units[1]), "p after sei");

    // Nothing of type 1 to 8 (an AUD, type 9, and an end of stream, 11): -1.
    const std::vector<uint8_t> aud = {0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x0B};
    d = Decode(aud);
    EXPECT_EQ(d.status, DECODE_REJECTED);

    // Length header pointing past the data, or shorter than itself: -2.
    decoder.SetStuffing(1);
    // Dropping the last byte leaves the header's length pointing one byte past the data.
    auto framed = WithLengthHeader(units[1], 0);
    framed.pop_back();
    EXPECT_EQ(Decode(framed).status, DECODE_MALFORMED);
    EXPECT_FALSE(decoder.IsKeyFrame(framed.data(), framed.size()));
    const std::vector<uint8_t> tiny = {0x10, 0, 0, 0, 0, 0, 0, 1};  // L = 4
    EXPECT_EQ(Decode(tiny).status, DECODE_MALFORMED);
}

TEST_F(H264DecoderTest, SizeChangeRecreatesBridge)
{
    StreamOptions small;
    small.frames = 3;
    StreamOptions large = small;
    large.width = 704;
    large.height = 576;
    auto a = EncodeH264(small);
    auto b = EncodeH264(large);
    auto refA = ReferenceDecode(a);
    auto refB = ReferenceDecode(b);

    ExpectPicture(refA[0], Decode(a[0]), "a0");
    // Taken after the first decode, which creates the bridge for the small size.
    const int created = decoder.GetCreateCount();
    ExpectPicture(refA[1], Decode(a[1]), "a1");
    EXPECT_EQ(decoder.GetCreateCount(), created);  // same size, same bridge
    ExpectPicture(refB[0], Decode(b[0]), "b0");
    EXPECT_EQ(decoder.GetCreateCount(), created + 1);
    ExpectPicture(refB[1], Decode(b[1]), "b1");
    // Going back to the small size re-creates the bridge again, so the count follows each change
    // of size.
    ExpectPicture(refA[0], Decode(a[0]), "a0 again");
    EXPECT_EQ(decoder.GetCreateCount(), created + 2);
}

// A bridge handed on after clean frames, stopped inside a group, decodes the
// next stream from its IDR as a new bridge does: another size, entropy
// coding and field layout, and back, with no bridge created for it.
TEST_F(H264DecoderTest, BridgeHandedOnDecodesTheNextStreamAsANewOne)
{
    StreamOptions a;
    a.frames = 6;
    StreamOptions b;
    // Stream b differs from a in size, in CAVLC instead of CABAC, in field layout and in content
    // seed.
    b.width = 704, b.height = 576, b.cabac = false, b.interlaced = true, b.seed = 5, b.frames = 6;
    const auto unitsA = EncodeH264(a), unitsB = EncodeH264(b);
    const auto refsA = ReferenceDecode(unitsA), refsB = ReferenceDecode(unitsB);
    for (int i = 0; i < 3; ++i)
        ExpectPicture(refsA[i], Decode(unitsA[i]), "a");
    // The bridge is taken out after three of a's six frames, in the middle of a group.
    HEXAVO_HANDLE bridge = decoder.ReleaseBridge();
    for (const auto* stream : {&unitsB, &unitsA}) {
        const auto& refs = stream == &unitsB ? refsB : refsA;
        ASSERT_NE(bridge, nullptr);
        CH264Decoder next;
        // CreateFrom adopts the handed-on bridge. The GetCreateCount check below shows no new one
        // is made.
        ASSERT_TRUE(next.CreateFrom(bridge));
        next.SetOutputFormat(CH264Decoder::kPlanar420);
        for (size_t i = 0; i < stream->size(); ++i) {
            uint32_t size[2] = {0, 0};
            ASSERT_TRUE(next.Decode(1, out.data(), out.size(), size, (*stream)[i].data(), (*stream)[i].size(), true))
                << i << " status " << GetLastError();
            ASSERT_EQ(size[0], static_cast<uint32_t>(refs[i].width));
            ASSERT_EQ(0, std::memcmp(out.data(), refs[i].planar.data(), refs[i].planar.size())) << i;
        }
        EXPECT_EQ(next.GetCreateCount(), 0);
        // The bridge is released again for the next stream. The last one is freed with
        // hexavo_delete_decoder.
        bridge = next.ReleaseBridge();
    }
    hexavo_delete_decoder(bridge);
}

TEST_F(H264DecoderTest, DamagedFrameRecoversAtNextIdr)
{
    StreamOptions o;
    o.width = 704;
    o.height = 576;
    o.frames = 8;
    o.gop = 4;
    auto units = EncodeH264(o);
    auto refs = ReferenceDecode(units);

    for (int i = 0; i < 2; ++i)
        ExpectPicture(refs[i], Decode(units[i]), "before");
    // Frame 2 loses most of its slice data.
    auto damaged = units[2];
    // Keeping a third and XORing every seventh byte from byte 8 damages the slice data past
    // repair.
    damaged.resize(damaged.size() / 3);
    for (size_t i = 8; i < damaged.size(); i += 7)
        damaged[i] ^= 0x5A;
    Decoded d = Decode(damaged);
    EXPECT_FALSE(d.ok);
    // This damage is rejected, not reported as malformed. The decoder then resyncs, frame 3 is
    // refused, and IDR 4 recovers.
    EXPECT_EQ(d.status, DECODE_REJECTED);
    EXPECT_TRUE(decoder.IsResyncing());
    EXPECT_EQ(Decode(units[3]).status, DECODE_OUT_OF_SYNC);
    for (int i = 4; i < 8; ++i)
        ExpectPicture(refs[i], Decode(units[i]), "recovered");
}

// After a resync onto a stream of the same size every picture, in every
// output format, equals a fresh decoder's (and, planar, libavcodec's decode
// of that stream alone): a damaged frame in the middle of stream a, then
// stream b concatenated under a new stream number, then a again after
// Restart. (h264_resync_test.cpp has the table of damage and framings.)
TEST_F(H264DecoderTest, ResyncDecodesAsAFreshDecoder)
{
    struct Case {
        int width, height;
        bool interlaced;
    };
    for (const Case& c : {Case{352, 240, false}, Case{704, 576, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        StreamOptions o;
        o.width = c.width;
        o.height = c.height;
        o.frames = 8;
        o.gop = 4;
        o.interlaced = c.interlaced;
        const auto a = EncodeH264(o);
        o.seed = 2;
        const auto b = EncodeH264(o);
        // a from its key frame at 4, which is what a fresh decoder would start from after the
        // damage.
        const std::vector<AccessUnit> aTail(a.begin() + 4, a.end());
        auto damaged = a[2];
        damaged.resize(damaged.size() / 3);
        for (size_t i = 8; i < damaged.size(); i += 7)
            damaged[i] ^= 0x5A;

        // What is fed, by stream number; a segment starts at each key frame
        // a fresh decoder would start from.
        struct Step {
            int stream;
            const AccessUnit* unit;
            int segment;  // -1: not compared
        };
        std::vector<Step> steps;
        // a0, a1, damaged a2 and a3 are fed unchecked, a4 to a7 are compared as segment 0, and all
        // of b under stream 2 as segment 1.
        for (int i = 0; i < 2; ++i)
            steps.push_back({1, &a[i], -1});
        steps.push_back({1, &damaged, -1});
        steps.push_back({1, &a[3], -1});
        for (const AccessUnit& u : aTail)
            steps.push_back({1, &u, 0});
        for (const AccessUnit& u : b)
            steps.push_back({2, &u, 1});
        // Segment 2, the whole of a, is used only after Restart.
        const std::vector<AccessUnit>* segments[] = {&aTail, &b, &a};
        const std::vector<RefPicture> refs[] = {ReferenceDecode(aTail), ReferenceDecode(b), ReferenceDecode(a)};

        for (int format : {CH264Decoder::kPlanar420, CH264Decoder::kYuy2, CH264Decoder::kBgr24}) {
            SCOPED_TRACE(testing::Message() << "format " << format);
            // Maps the decoder's format to the PictureFormat that PictureBytes needs to size one
            // picture.
            const PictureFormat pictureFormat = format == CH264Decoder::kPlanar420 ? PictureFormat::Planar420
                                                : format == CH264Decoder::kYuy2    ? PictureFormat::Yuy2
                                                                                   : PictureFormat::Bgr24;
            // The decoder under test is rebuilt for each format, so each pass starts from the same
            // state.
            decoder.Destroy();
            ASSERT_TRUE(decoder.Create());
            decoder.SetOutputFormat(format);
            // The fresh decoders' pictures, segment by segment.
            std::vector<std::vector<uint8_t>> fresh[3];
            // Fresh decoders give the expected bytes per segment. out is reused, so each picture
            // is copied out at its PictureBytes length.
            for (int s = 0; s < 3; ++s) {
                CH264Decoder f;
                ASSERT_TRUE(f.Create());
                f.SetOutputFormat(format);
                for (const AccessUnit& u : *segments[s]) {
                    uint32_t size[2];
                    ASSERT_TRUE(f.Decode(1, out.data(), out.size(), size, u.data(), u.size(), true));
                    const size_t bytes = PictureBytes(pictureFormat, static_cast<int>(size[0]),
                                                      static_cast<int>(size[1]));
                    fresh[s].emplace_back(out.begin(), out.begin() + static_cast<long>(bytes));
                }
            }
            auto expectSegment = [&](const Step& step, size_t index, const char* what) {
                uint32_t size[2];
                ASSERT_TRUE(decoder.Decode(step.stream, out.data(), out.size(), size, step.unit->data(),
                                           step.unit->size(), true)) << what << " " << index;
                const std::vector<uint8_t>& want = fresh[step.segment][index];
                ASSERT_EQ(0, std::memcmp(out.data(), want.data(), want.size())) << what << " " << index;
                // Planar pictures must also equal libavcodec's decode of the segment alone.
                if (format == CH264Decoder::kPlanar420) {
                    ASSERT_EQ(want, refs[step.segment][index].planar) << what << " " << index;
                }
            };

            // Counters for segments 0 and 1. Segment 2 is indexed by its own loop after Restart.
            size_t index[2] = {0, 0};
            for (const Step& step : steps) {
                if (step.segment < 0) {
                    uint32_t size[2];
                    // Results are ignored. These frames only lead the decoder through damage into
                    // resync.
                    decoder.Decode(step.stream, out.data(), out.size(), size, step.unit->data(), step.unit->size(),
                                   true);
                    continue;
                }
                expectSegment(step, index[step.segment]++, step.segment == 0 ? "a after damage" : "b");
            }
            // Every picture of b was compared.
            EXPECT_EQ(index[1], b.size());

            // Restart: a predicted frame waits for the key frame; then a
            // decodes from its start as a fresh decoder does.
            decoder.Restart();
            uint32_t size[2];
            EXPECT_FALSE(decoder.Decode(1, out.data(), out.size(), size, a[1].data(), a[1].size(), true));
            EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
            for (size_t i = 0; i < a.size(); ++i)
                expectSegment(Step{1, &a[i], 2}, i, "a after restart");
        }
    }
}

TEST_F(H264DecoderTest, NoBridgeFailsWithStatus8)
{
    // Without Create there is no bridge, so Decode fails with DECODE_NO_DECODER even on an
    // SEI-only frame.
    CH264Decoder bare;  // Create never called
    uint32_t size[2];
    const std::vector<uint8_t> sei = {0, 0, 1, 0x06, 0x05, 0x01, 0x00, 0x80};
    EXPECT_FALSE(bare.Decode(1, out.data(), out.size(), size, sei.data(), sei.size(), true));
    EXPECT_EQ(GetLastError(), DECODE_NO_DECODER);
}

// Packed output: luma median-de-interlaced at 480 and 576 lines only.
TEST_F(H264DecoderTest, PackedFormatsDeinterlaceFullHeightOnly)
{
    // Median of three. For 10, 50 and 30: max(10, min(50, 30)) = 30.
    auto median = [](uint8_t a, uint8_t b, uint8_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
    auto sat = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    for (int height : {576, 288, 480}) {
        StreamOptions o;
        o.width = 352;
        o.height = height;
        o.frames = 2;
        auto units = EncodeH264(o);
        auto refs = ReferenceDecode(units);
        const RefPicture& ref = refs[1];
        const int w = ref.width, h = ref.height;
        // Only luma is de-interlaced. Chroma is read unchanged from the reference.
        std::vector<uint8_t> y(ref.planar.begin(), ref.planar.begin() + w * h);
        // Odd rows 1 to h-3 take the median of themselves and their neighbours, and the last row
        // keeps its value. At 480 that is rows 1 to 477. At 288 no row changes.
        if (h == 480 || h == 576) {
            for (int r = 1; r <= h - 3; r += 2)
                for (int x = 0; x < w; ++x)
                    y[r * w + x] = median(y[(r - 1) * w + x], y[r * w + x], y[(r + 1) * w + x]);
        }
        const uint8_t* u = ref.planar.data() + w * h;
        const uint8_t* v = u + (w / 2) * (h / 2);

        for (int format : {CH264Decoder::kYuy2, CH264Decoder::kBgr24}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " format " << format);
            decoder.Destroy();
            ASSERT_TRUE(decoder.Create());
            decoder.SetOutputFormat(format);
            // Frame 0 decodes first so that frame 1, a predicted frame, can be compared.
            ASSERT_TRUE(Decode(units[0]).ok);
            Decoded d = Decode(units[1]);
            ASSERT_TRUE(d.ok);
            for (int r = 0; r < h; ++r) {
                for (int x = 0; x < w; ++x) {
                    int Y = y[r * w + x], U = u[(r / 2) * (w / 2) + x / 2], V = v[(r / 2) * (w / 2) + x / 2];
                    if (format == CH264Decoder::kYuy2) {
                        // A YUY2 row is 2w bytes and each pixel pair takes 4 bytes. Y sits at byte
                        // 0 or 2 by x's parity, U at 1 and V at 3.
                        const uint8_t* p = out.data() + r * 2 * w + (x / 2) * 4;
                        ASSERT_EQ(p[(x & 1) * 2], Y) << r << "," << x;
                        ASSERT_EQ(p[1], U);
                        ASSERT_EQ(p[3], V);
                    } else {
                        // Worked example with Y = U = V = 128: vt = (26240 >> 7) - 204 = 1 and ut
                        // = 1, so the bytes are 129, 127 and 129.
                        int vt = ((V * 205) >> 7) - 204, ut = 2 * U - 255;
                        const uint8_t* p = out.data() + (r * w + x) * 3;
                        ASSERT_EQ(p[0], sat(Y + ut)) << r << "," << x;
                        ASSERT_EQ(p[1], sat(((2 * Y - vt) >> 1) - ((ut * 25) >> 7)));
                        ASSERT_EQ(p[2], sat(Y + vt));
                    }
                }
            }
        }
    }
}

TEST_F(H264DecoderTest, PictureLargerThanBufferIsRefused)
{
    StreamOptions o;
    o.frames = 1;
    auto units = EncodeH264(o);
    uint32_t size[2];
    decoder.SetOutputFormat(CH264Decoder::kBgr24);
    // 352x240 BGR24 needs 253440 bytes. One byte fewer is refused with REJECTED and size 0.
    EXPECT_FALSE(decoder.Decode(1, out.data(), 352 * 240 * 3 - 1, size, units[0].data(), units[0].size(), true));
    EXPECT_EQ(GetLastError(), DECODE_REJECTED);
    EXPECT_EQ(size[0], 0u);
}

// An SPS announcing a picture the buffer cannot take is refused before the
// bridge is re-created or decodes: the bridge count stays, and the stream
// that fits goes on from its next key frame.
TEST_F(H264DecoderTest, SpsTooLargeForTheBufferIsRefusedBeforeTheBridge)
{
    StreamOptions small;
    small.frames = 2;
    small.width = 176;
    small.height = 144;
    StreamOptions large = small;
    large.width = 352;
    large.height = 288;
    const auto a = EncodeH264(small);
    const auto b = EncodeH264(large);
    // Room for 176x144 BGR24 (76032 bytes), but not for 352x288.
    const size_t capacity = 176 * 144 * 3;
    decoder.SetOutputFormat(CH264Decoder::kBgr24);
    uint32_t size[2];
    ASSERT_TRUE(decoder.Decode(1, out.data(), capacity, size, a[0].data(), a[0].size(), true));
    const int created = decoder.GetCreateCount();
    // b's SPS is refused before any bridge work. The create count stays and the decoder goes into
    // resync.
    EXPECT_FALSE(decoder.Decode(1, out.data(), capacity, size, b[0].data(), b[0].size(), true));
    EXPECT_EQ(GetLastError(), DECODE_REJECTED);
    EXPECT_EQ(size[0], 0u);
    EXPECT_EQ(decoder.GetCreateCount(), created);
    EXPECT_TRUE(decoder.IsResyncing());
    // b's predicted frame is then out of sync rather than too large.
    EXPECT_FALSE(decoder.Decode(1, out.data(), capacity, size, b[1].data(), b[1].size(), true));
    EXPECT_EQ(GetLastError(), DECODE_OUT_OF_SYNC);
    // A key frame that fits decodes again at 176 wide.
    ASSERT_TRUE(decoder.Decode(1, out.data(), capacity, size, a[0].data(), a[0].size(), true));
    EXPECT_EQ(size[0], 176u);
}

}  // namespace
