// CH264Decoder after a resync: from the next key frame on, every picture
// equals a new decoder's fed the same records from that key frame (and
// libavcodec's decode of them), whatever came before: slice data damaged in
// a delta or a key frame, a cut record, a new stream number, Restart; in
// plain Annex B, with the length header, and with stray bytes after it. And
// the stream headers a clip sent once carry a later start.
#include "app/video/h264/h264_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/video/h264/h264_syntax.h"
#include "platform/last_error.h"
#include "tests/h264/h264_test_streams.h"

namespace {

enum class Framing { Plain, LengthHeader, StrayBytes, HeadersOnce };
enum class Event { DeltaFlip, KeyFlip, DeltaCut, KeyCut, NewStream, Restart };

const char* Name(Framing f)
{
    return f == Framing::Plain ? "plain" : f == Framing::LengthHeader ? "length header"
                                       : f == Framing::StrayBytes   ? "stray bytes" : "headers once";
}

const char* Name(Event e)
{
    switch (e) {
    case Event::DeltaFlip: return "delta frame byte";
    case Event::KeyFlip: return "key frame byte";
    case Event::DeltaCut: return "delta frame cut";
    case Event::KeyCut: return "key frame cut";
    case Event::NewStream: return "new stream number";
    case Event::Restart: return "restart";
    }
    return "";
}

// A record as the clip carries the unit.
std::vector<uint8_t> Record(const AccessUnit& unit, Framing framing)
{
    if (framing == Framing::Plain || framing == Framing::HeadersOnce)
        return unit;
    std::vector<uint8_t> r = WithLengthHeader(unit, 0);
    if (framing == Framing::StrayBytes) {
        // What follows the access unit looks like an IDR slice.
        const uint8_t stray[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xFF, 0x12, 0x34, 0x56, 0x78};
        r.insert(r.end(), std::begin(stray), std::end(stray));
    }
    return r;
}

AccessUnit Flipped(const AccessUnit& unit, size_t offset)
{
    AccessUnit u = unit;
    const size_t at = FirstSliceOffset(u) + offset;
    if (at < u.size())
        u[at] ^= 0xFF;
    return u;
}

AccessUnit Cut(const AccessUnit& unit)
{
    const size_t slice = FirstSliceOffset(unit);
    return AccessUnit(unit.begin(), unit.begin() + static_cast<long>(slice + (unit.size() - slice) / 2));
}

struct Feed {
    int stream;
    AccessUnit unit;
};

class H264ResyncTest : public ::testing::Test {
protected:
    void SetUp() override { out.assign(PICTURE_BUFFER_SIZE, 0); }

    // Decodes one record into a planar picture; empty when none came out.
    std::vector<uint8_t> DecodeOne(CH264Decoder& d, int stream, const AccessUnit& unit, Framing framing, int* status)
    {
        const std::vector<uint8_t> r = Record(unit, framing);
        uint32_t size[2];
        const bool ok = d.Decode(stream, out.data(), out.size(), size, r.data(), r.size(), true);
        *status = GetLastError();
        if (!ok)
            return {};
        const size_t bytes = PictureBytes(PictureFormat::Planar420, int(size[0]), int(size[1]));
        return std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(bytes));
    }

    void Prepare(CH264Decoder& d, Framing framing)
    {
        ASSERT_TRUE(d.Create());
        d.SetOutputFormat(CH264Decoder::kPlanar420);
        d.SetStuffing(framing == Framing::LengthHeader || framing == Framing::StrayBytes ? 1 : 0);
    }

    std::vector<uint8_t> out;
};

TEST_F(H264ResyncTest, EveryPictureFromTheNextKeyFrameIsAFreshDecoders)
{
    StreamOptions o;
    o.width = 352;
    o.height = 288;
    o.frames = 12;
    o.gop = 4;  // IDR at 0, 4, 8
    o.cabac = false;
    const std::vector<AccessUnit> plainA = EncodeH264(o);
    o.seed = 2;
    o.frames = 8;
    const std::vector<AccessUnit> plainB = EncodeH264(o);
    ASSERT_EQ(plainA.size(), 12u);
    const std::vector<RefPicture> refA = ReferenceDecode(plainA);
    const std::vector<RefPicture> refB = ReferenceDecode(plainB);
    const size_t offsets[] = {10, 58, 121, 247};

    int damaged = 0, rejected = 0;  // damaged frames fed; those the bridge refused
    for (Framing framing : {Framing::Plain, Framing::LengthHeader, Framing::StrayBytes, Framing::HeadersOnce}) {
        std::vector<AccessUnit> a = plainA, b = plainB;
        if (framing == Framing::HeadersOnce) {
            for (size_t i = 1; i < a.size(); ++i)
                a[i] = WithoutParameterSets(a[i]);
            for (size_t i = 1; i < b.size(); ++i)
                b[i] = WithoutParameterSets(b[i]);
            ASSERT_LT(a[4].size(), plainA[4].size());
        }
        // The headers a decoder knows after each stream's first frame: a
        // new decoder starting later gets them, as a recorder's walker does.
        STREAM_HEADERS headersA, headersB;
        for (auto [units, headers] : {std::pair{&a, &headersA}, std::pair{&b, &headersB}}) {
            CH264Decoder first;
            Prepare(first, framing);
            int status = 0;
            ASSERT_FALSE(DecodeOne(first, 1, (*units)[0], framing, &status).empty()) << status;
            first.GetStreamHeaders(*headers);
        }

        for (Event event : {Event::DeltaFlip, Event::KeyFlip, Event::DeltaCut, Event::KeyCut, Event::NewStream,
                            Event::Restart}) {
            const bool flips = event == Event::DeltaFlip || event == Event::KeyFlip || event == Event::NewStream ||
                               event == Event::Restart;
            for (size_t offset : offsets) {
                if (!flips && offset != offsets[0])
                    continue;
                SCOPED_TRACE(testing::Message() << Name(framing) << ", " << Name(event) << ", offset " << offset);
                // What goes in before the key frame compared from, and from there.
                std::vector<Feed> before;
                const std::vector<AccessUnit>* tail = &a;
                size_t from = 4;
                int tailStream = 1;
                switch (event) {
                case Event::DeltaFlip:
                case Event::DeltaCut:
                    before = {{1, a[0]}, {1, a[1]},
                              {1, event == Event::DeltaFlip ? Flipped(a[2], offset) : Cut(a[2])}, {1, a[3]}};
                    break;
                case Event::KeyFlip:
                case Event::KeyCut:
                    before = {{1, a[0]}, {1, a[1]}, {1, a[2]}, {1, a[3]},
                              {1, event == Event::KeyFlip ? Flipped(a[4], offset) : Cut(a[4])},
                              {1, a[5]}, {1, a[6]}, {1, a[7]}};
                    from = 8;
                    break;
                case Event::NewStream:
                    before = {{1, a[0]}, {1, a[1]}, {1, Flipped(a[2], offset)}};
                    tail = &b;
                    from = 0;
                    tailStream = 2;
                    break;
                case Event::Restart:
                    before = {{1, a[0]}, {1, a[1]}, {1, Flipped(a[2], offset)}};
                    break;
                }
                const std::vector<RefPicture>& ref = tail == &a ? refA : refB;
                const STREAM_HEADERS& headers = tail == &a ? headersA : headersB;

                CH264Decoder decoder;
                Prepare(decoder, framing);
                int status = 0;
                for (size_t i = 0; i < before.size(); ++i) {
                    const bool bad = i == 2 || (before.size() == 8 && i == 4);
                    const std::vector<uint8_t> p = DecodeOne(decoder, before[i].stream, before[i].unit, framing, &status);
                    damaged += bad ? 1 : 0;
                    rejected += bad && p.empty() && status == DECODE_REJECTED ? 1 : 0;
                }
                if (event == Event::Restart) {
                    decoder.Restart();
                    EXPECT_TRUE(DecodeOne(decoder, 1, a[5], framing, &status).empty());
                    EXPECT_EQ(status, DECODE_OUT_OF_SYNC);
                }

                // Each case stops at its first wrong picture; the others still run.
                [&] {
                    CH264Decoder fresh;
                    Prepare(fresh, framing);
                    if (framing == Framing::HeadersOnce)
                        fresh.SetStreamHeaders(headers);
                    for (size_t i = from; i < tail->size(); ++i) {
                        int s1 = 0, s2 = 0;
                        const std::vector<uint8_t> got = DecodeOne(decoder, tailStream, (*tail)[i], framing, &s1);
                        const std::vector<uint8_t> want = DecodeOne(fresh, 1, (*tail)[i], framing, &s2);
                        ASSERT_FALSE(want.empty()) << "fresh, frame " << i << " status " << s2;
                        ASSERT_FALSE(got.empty()) << "frame " << i << " status " << s1;
                        ASSERT_TRUE(got == want) << "frame " << i;
                        ASSERT_TRUE(got == ref[i].planar) << "frame " << i;
                    }
                }();
            }
        }
    }
    // The damage reached the bridge and mostly made it refuse the frame.
    EXPECT_GE(2 * rejected, damaged);
}

// A clip whose SPS and PPS come in its first IDR only: a decoder started at
// a later IDR with the headers an earlier one had noted decodes every picture
// as the full run does, and so does one that kept them across Restart.
TEST_F(H264ResyncTest, HeadersSentOnceCarryALaterStart)
{
    StreamOptions o;
    o.frames = 12;
    o.gop = 4;
    o.refs = 16;  // frame_num of more bits than the 4 a decoder assumes before any SPS
    std::vector<AccessUnit> units = EncodeH264(o);
    const std::vector<RefPicture> refs = ReferenceDecode(units);
    for (size_t i = 1; i < units.size(); ++i)
        units[i] = WithoutParameterSets(units[i]);

    CH264Decoder full;
    Prepare(full, Framing::Plain);
    std::vector<std::vector<uint8_t>> pictures;
    STREAM_HEADERS afterFirst;
    for (size_t i = 0; i < units.size(); ++i) {
        int status = 0;
        pictures.push_back(DecodeOne(full, 1, units[i], Framing::Plain, &status));
        ASSERT_EQ(pictures.back(), refs[i].planar) << i;
        if (i == 0)
            full.GetStreamHeaders(afterFirst);
    }
    ASSERT_EQ(afterFirst.sps.size(), 1u);
    ASSERT_EQ(afterFirst.pps.size(), 1u);
    EXPECT_TRUE(afterFirst.vol.empty());
    EXPECT_EQ(afterFirst.sps.begin()->second[4] & 0x1F, 7);
    EXPECT_EQ(afterFirst.pps.begin()->second[4] & 0x1F, 8);
    SPS_FIELDS sps;
    const std::vector<uint8_t>& spsUnit = afterFirst.sps.begin()->second;
    ASSERT_TRUE(ParseSps(spsUnit.data() + 5, spsUnit.size() - 5, sps));
    EXPECT_GT(sps.frameNumBits, 4);

    for (size_t from : {4u, 8u}) {
        SCOPED_TRACE(testing::Message() << "from " << from);
        int status = 0;
        CH264Decoder bare;
        Prepare(bare, Framing::Plain);
        EXPECT_TRUE(DecodeOne(bare, 1, units[from], Framing::Plain, &status).empty());

        CH264Decoder later;
        Prepare(later, Framing::Plain);
        later.SetStreamHeaders(afterFirst);
        for (size_t i = from; i < units.size(); ++i)
            ASSERT_EQ(DecodeOne(later, 1, units[i], Framing::Plain, &status), pictures[i]) << i;
        STREAM_HEADERS kept;
        later.GetStreamHeaders(kept);
        EXPECT_EQ(kept, afterFirst);

        // Restart keeps them; an empty record clears them.
        later.Restart();
        for (size_t i = from; i < units.size(); ++i)
            ASSERT_EQ(DecodeOne(later, 1, units[i], Framing::Plain, &status), pictures[i]) << i;
        later.SetStreamHeaders(STREAM_HEADERS{});
        kept = STREAM_HEADERS{};
        later.GetStreamHeaders(kept);
        EXPECT_TRUE(kept.Empty());
    }

    // Units that are no SPS or PPS of the id they are filed under, or too
    // large to be one, are not taken; Get replaces the ids it has.
    STREAM_HEADERS odd = afterFirst;
    odd.sps[5] = afterFirst.sps.begin()->second;      // id 0 filed under 5
    odd.pps[1] = afterFirst.sps.begin()->second;      // an SPS among the PPS
    odd.pps[2] = std::vector<uint8_t>(5000, 0x68);    // no start code, too large
    odd.pps[300] = afterFirst.pps.begin()->second;
    CH264Decoder d;
    d.SetStreamHeaders(odd);
    STREAM_HEADERS kept;
    kept.sps[0] = {0, 0, 0, 1, 0x67};
    kept.sps[7] = {0, 0, 0, 1, 0x67, 1};
    d.GetStreamHeaders(kept);
    STREAM_HEADERS want = afterFirst;
    want.sps[7] = kept.sps[7];
    EXPECT_EQ(kept, want);
}

}  // namespace
