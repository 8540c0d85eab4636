// Decoders started at a later key frame: MPEG-4 streams whose VOL only the
// first frame carries, and damaged streams, decode from every key frame on
// new decoders (handed the headers the first ones kept) exactly as one run
// from the start decodes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/mpeg4_decoders.h"
#include "platform/last_error.h"
#include "tests/mpeg4/mpeg4_test_support.h"
#include "tools/clipwriter/mpeg4_encode.h"
#include "tools/clipwriter/mpeg4_multistream.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int kPlanar = 2;

// Coded frames: plain MPEG-4 (codec 7) or multi-stream (codec 2).
struct STREAM {
    bool multi = false;
    std::vector<std::vector<uint8_t>> frames;
};

STREAM PlainStream(int w, int h, int frames, int gop, bool headersOnce)
{
    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    o.width = w;
    o.height = h;
    o.gopSize = gop;
    EXPECT_TRUE(enc.Open(o));
    STREAM s;
    s.frames.resize(frames);
    for (int i = 0; i < frames; ++i) {
        EXPECT_TRUE(enc.Encode(MakePicture(w, h, i).data(), &s.frames[i], i % gop == 0));
        if (headersOnce && i > 0)
            s.frames[i] = StripStreamHeaders(s.frames[i]);
    }
    return s;
}

// Multi-stream frames; with headersOnce the first frame's records carry a
// VOL (MPEG quantisation, unlike the decoder's template), later ones none.
STREAM MultiStream(int standard, int count, int frames, int gop, bool headersOnce,
                   std::vector<std::vector<uint8_t>>* firstRecords = nullptr)
{
    CMultiStreamEncoder enc;
    EXPECT_TRUE(enc.Open(standard, count, gop, 5, headersOnce));
    STREAM s;
    s.multi = true;
    s.frames.resize(frames);
    for (int i = 0; i < frames; ++i) {
        EXPECT_TRUE(enc.EncodeFrame(MakePicture(enc.Width(), enc.Height(), i).data(), &s.frames[i]));
        if (firstRecords)
            firstRecords->push_back(enc.Records()[0].vop);
    }
    return s;
}

bool IsKey(const STREAM& s, const std::vector<uint8_t>& f)
{
    return s.multi ? CMpeg4Decoder::MultiStreamFrameType(f.data(), f.size()) == 0
                   : CMpeg4Decoder::IsIntraVop(f.data(), f.size());
}

// The playback thread's decoders with planar output.
struct DECODERS {
    CMpeg4Decoders d;
    std::vector<uint8_t> out = std::vector<uint8_t>(PICTURE_BUFFER_SIZE);
    uint8_t* work = static_cast<uint8_t*>(std::aligned_alloc(16, MPEG4_WORK_BUFFER_SIZE));
    DECODERS() { d.SetOutputFormat(kPlanar); }
    ~DECODERS() { std::free(work); }

    // The picture, or none when the frame does not decode.
    bool Decode(const STREAM& s, const std::vector<uint8_t>& f, std::vector<uint8_t>* picture)
    {
        size_t bytes = 0;
        if (s.multi) {
            if (!d.First().DecodeMultiStream(out.data(), f.data(), f.size(), work, true))
                return false;
            bytes = static_cast<size_t>(d.First().CompositeWidth()) * d.First().CompositeHeight() * 3 / 2;
        } else {
            uint32_t size[2];
            if (!d.First().DecodePlain(out.data(), size, f.data(), f.size(), 0, 0))
                return false;
            bytes = static_cast<size_t>(size[0]) * size[1] * 3 / 2;
        }
        picture->assign(out.begin(), out.begin() + static_cast<ptrdiff_t>(bytes));
        return true;
    }
};

// What a decode loop gives from frame `from` on: frames wait for a key
// frame at the start and after a failure. headersAt receives the stream
// headers the decoders held before each key frame.
struct PICTURES {
    std::vector<int> decoded;  // per frame: 1 decoded, 0 failed or waiting
    std::vector<std::vector<uint8_t>> pictures;
    std::map<size_t, STREAM_HEADERS> headersAt;
};

PICTURES RunLoop(DECODERS& d, const STREAM& s, size_t from)
{
    PICTURES r;
    r.decoded.assign(s.frames.size(), 0);
    r.pictures.resize(s.frames.size());
    bool started = false;
    for (size_t i = from; i < s.frames.size(); ++i) {
        const bool key = IsKey(s, s.frames[i]);
        if (key)
            d.d.GetStreamHeaders(r.headersAt[i]);
        if (!started && !key)
            continue;
        started = d.Decode(s, s.frames[i], &r.pictures[i]);
        r.decoded[i] = started ? 1 : 0;
    }
    return r;
}

// Trailing empty entries aside.
bool SameVols(STREAM_HEADERS a, STREAM_HEADERS b)
{
    for (STREAM_HEADERS* h : {&a, &b})
        while (!h->vol.empty() && h->vol.back().empty())
            h->vol.pop_back();
    return a.vol == b.vol;
}

// New decoders at every key frame from `after` on, handed the headers the
// full run held there, give the full run's pictures from that frame on; the
// headers read ahead without decoding are the ones the full run held.
void ExpectFreshStartsMatch(const STREAM& s, size_t after, const std::string& what)
{
    DECODERS full;
    const PICTURES all = RunLoop(full, s, 0);
    int keys = 0;
    STREAM_HEADERS scanned;
    for (size_t k = 0; k < s.frames.size(); ++k) {
        if (IsKey(s, s.frames[k])) {
            EXPECT_TRUE(SameVols(scanned, all.headersAt.at(k))) << what << ": read ahead to key frame " << k;
        }
        CMpeg4Decoders::NoteStreamHeaders(s.multi ? 2 : 7, s.frames[k].data(), s.frames[k].size(), scanned);
    }
    for (size_t k = after; k < s.frames.size(); ++k) {
        if (!IsKey(s, s.frames[k]))
            continue;
        ++keys;
        DECODERS fresh;
        fresh.d.SetStreamHeaders(all.headersAt.at(k));
        const PICTURES part = RunLoop(fresh, s, k);
        for (size_t i = k; i < s.frames.size(); ++i) {
            ASSERT_EQ(all.decoded[i], part.decoded[i]) << what << ": from key frame " << k << ", frame " << i;
            EXPECT_TRUE(all.pictures[i] == part.pictures[i]) << what << ": from key frame " << k << ", frame " << i;
        }
    }
    EXPECT_GT(keys, 0) << what;
}

}  // namespace

// A sub-stream whose first record carries its own VOL decodes by that VOL
// (libavcodec takes the first VOL of a packet, so none may go before it),
// from the first frame and from a later key frame without one.
TEST(StreamHeaders, SubStreamRecordsDecodeByTheirOwnVol)
{
    std::vector<std::vector<uint8_t>> records;
    const STREAM s = MultiStream(0, 1, 8, 4, true, &records);
    DECODERS d;
    d.d.First().SetDeblock(0);
    RefDecoder ref;
    std::vector<uint8_t> picture;
    for (size_t i = 0; i < s.frames.size(); ++i) {
        ASSERT_TRUE(d.Decode(s, s.frames[i], &picture)) << GetLastError();
        RefPicture expected;
        ASSERT_TRUE(ref.Decode(records[i], &expected));
        EXPECT_TRUE(picture == expected.planar) << "frame " << i;
    }
}

// Clips with the VOL in the first frame only: from every later key frame,
// new decoders given the headers decode as the full run; without them a
// plain stream does not decode and a multi-stream one gives other pictures.
TEST(StreamHeaders, LaterKeyFramesDecodeAsTheFullRun)
{
    const struct {
        const char* name;
        STREAM stream;
    } cases[] = {
        {"plain", PlainStream(352, 288, 9, 4, true)},
        {"one sub-stream", MultiStream(0, 1, 9, 4, true)},
        {"four sub-streams", MultiStream(0, 4, 5, 4, true)},
    };
    for (const auto& c : cases) {
        ExpectFreshStartsMatch(c.stream, 1, c.name);
        DECODERS full, bare;
        const PICTURES all = RunLoop(full, c.stream, 0);
        const PICTURES without = RunLoop(bare, c.stream, 4);
        if (c.stream.multi)
            EXPECT_FALSE(without.pictures[4] == all.pictures[4]) << c.name;
        else
            EXPECT_EQ(without.decoded[4], 0) << c.name;
    }
}

// The known VOLs: per sub-stream, kept across Restart, replaced and cleared
// by SetStreamHeaders, and what the headers hold from the first frame.
TEST(StreamHeaders, KnownVolsAreKeptAndReplaced)
{
    const STREAM plain = PlainStream(352, 288, 5, 4, true);
    DECODERS d;
    STREAM_HEADERS h;
    d.d.GetStreamHeaders(h);
    EXPECT_TRUE(h.Empty());
    RunLoop(d, plain, 0);
    d.d.GetStreamHeaders(h);
    ASSERT_EQ(h.vol.size(), 1u);
    // Visual object sequence to the GOV: the user data after the VOL stays.
    const std::vector<uint8_t>& first = plain.frames[0];
    const std::vector<uint8_t> rest = StripStreamHeaders(first);
    EXPECT_TRUE(h.vol[0] == std::vector<uint8_t>(first.begin(), first.end() - static_cast<ptrdiff_t>(rest.size())));
    EXPECT_EQ(h.vol[0][3], 0xB0);

    for (int i = 0; i < 4; ++i)
        d.d.Decoder(i).Restart();
    STREAM_HEADERS after;
    d.d.GetStreamHeaders(after);
    EXPECT_TRUE(after == h);
    std::vector<uint8_t> picture;
    EXPECT_TRUE(d.Decode(plain, plain.frames[4], &picture));

    const STREAM multi = MultiStream(1, 4, 1, 4, true);
    DECODERS m;
    RunLoop(m, multi, 0);
    m.d.GetStreamHeaders(h);
    ASSERT_EQ(h.vol.size(), 4u);
    for (const std::vector<uint8_t>& vol : h.vol)
        EXPECT_GE(FindLastVol(vol.data(), vol.size()), 0);

    h.sps[0] = {0, 0, 0, 1, 0x67};
    m.d.SetStreamHeaders(h);  // the H.264 entries are no concern of these decoders
    STREAM_HEADERS got;
    got.sps[0] = {1};
    m.d.GetStreamHeaders(got);
    EXPECT_TRUE(got.vol == h.vol);
    EXPECT_EQ(got.sps.size(), 1u);
    m.d.SetStreamHeaders(STREAM_HEADERS{});
    m.d.GetStreamHeaders(got);
    EXPECT_TRUE(got.vol.empty());
    m.d.SetStreamHeaders(h);
    m.d.Resync(false);
    m.d.GetStreamHeaders(got);
    EXPECT_TRUE(got.vol == h.vol);
    m.d.Resync(true);  // another clip
    m.d.GetStreamHeaders(got);
    EXPECT_TRUE(got.vol.empty());
    STREAM_HEADERS junk;
    junk.vol = {{1, 2, 3}, std::vector<uint8_t>(4000, 0)};
    m.d.SetStreamHeaders(junk);
    m.d.GetStreamHeaders(got);
    EXPECT_TRUE(got.vol.empty());
}

// The header span around the last VOL and its bounds.
TEST(StreamHeaders, VolHeaderSpans)
{
    uint8_t vol[VOL_TEMPLATE_SIZE];
    BuildVolTemplate(vol, 352, 288);  // video object + VOL
    const std::vector<uint8_t> vos = {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB5, 0x09};
    const std::vector<uint8_t> gov = {0, 0, 1, 0xB3, 0x11, 0x22};
    const std::vector<uint8_t> vop = {0, 0, 1, 0xB6, 0x10, 0x20};
    const std::vector<uint8_t> user = {0, 0, 1, 0xB2, 'x', 'y'};
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> v(vol, vol + VOL_TEMPLATE_SIZE);
    const std::vector<uint8_t> longUser = cat({{0, 0, 1, 0xB2}, std::vector<uint8_t>(1100, 'u')});
    const struct {
        std::vector<uint8_t> data;
        long start, end;  // -1: none
    } cases[] = {
        {cat({vos, v, user, gov, vop}), 0, long(vos.size() + v.size() + user.size())},
        {cat({v, vop}), 0, long(v.size())},
        {cat({vop, v, vop}), long(vop.size()), long(vop.size() + v.size())},
        {cat({gov, vos, v}), long(gov.size()), long(gov.size() + vos.size() + v.size())},
        {cat({longUser, v, vop}), long(longUser.size() + 4), long(longUser.size() + v.size())},
        {cat({v, longUser, vop}), 4, long(v.size())},
        {cat({vop, user}), -1, -1},
        {cat({{0, 0, 1, 0x20}, std::vector<uint8_t>(1100, 0x55), vop}), -1, -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        size_t start = 0, end = 0;
        const bool found = FindVolHeaders(cases[i].data.data(), cases[i].data.size(), MPEG4_MAX_VOL_COPY, &start, &end);
        EXPECT_EQ(found, cases[i].start >= 0) << "case " << i;
        if (found && cases[i].start >= 0) {
            EXPECT_EQ(long(start), cases[i].start) << "case " << i;
            EXPECT_EQ(long(end), cases[i].end) << "case " << i;
        }
    }
}

// Damage before or in a key frame reaches no picture from that key frame
// on: the full run decodes every key frame after the damage as new
// decoders do (the concealment of a damaged key frame included).
TEST(StreamHeaders, DamagedStreamsDecodeFromEachKeyFrameAsNewDecoders)
{
    av_log_set_level(AV_LOG_QUIET);  // concealment notes
    const struct {
        const char* name;
        STREAM stream;
    } clips[] = {
        {"plain", PlainStream(352, 288, 10, 4, false)},
        {"plain, VOL once", PlainStream(352, 288, 10, 4, true)},
        {"one sub-stream", MultiStream(0, 1, 10, 4, false)},
        {"four sub-streams", MultiStream(0, 4, 10, 4, false)},
        {"four sub-streams, VOL once", MultiStream(0, 4, 10, 4, true)},
    };
    // Byte flips at a fraction of the frame (in per mille), and cuts.
    const struct {
        size_t frame;
        int at;
        bool cut;
    } damages[] = {
        {4, 200, false}, {4, 500, false}, {8, 800, false}, {3, 500, false}, {4, 500, true}, {3, 500, true},
    };
    for (const auto& clip : clips) {
        for (const auto& dmg : damages) {
            STREAM s = clip.stream;
            std::vector<uint8_t>& f = s.frames[dmg.frame];
            const size_t at = f.size() * static_cast<size_t>(dmg.at) / 1000;
            if (dmg.cut)
                f.resize(at);
            else
                f[at] ^= 0xFF;
            ExpectFreshStartsMatch(s, dmg.frame, std::string(clip.name) + (dmg.cut ? ", cut frame " : ", flipped frame ") +
                                                     std::to_string(dmg.frame) + " at " + std::to_string(dmg.at));
        }
    }
}
