// Byte-level checks of the RTP/JPEG frame rebuild: segment order, DRI, the
// scaled and in-band quantisation tables, and the bounds of the table header.
#include "libs/jalvo/jpeg_tables.h"
#include "libs/jalvo/rtp_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Build(int q, const Bytes& scan, int restart = 0, int width = 64, int height = 48)
{
    RTP_FRAME_PARAMS p;
    p.q = q;
    p.width = width;
    p.height = height;
    p.restartInterval = restart;
    p.scan = scan.data();
    p.length = scan.size();
    Bytes out(RtpFrameCapacity(scan.size()));
    out.resize(BuildRtpFrame(p, out.data(), out.size()));
    return out;
}

// Offsets of every segment marker before the scan, in order.
std::vector<std::pair<uint8_t, size_t>> Segments(const Bytes& f)
{
    std::vector<std::pair<uint8_t, size_t>> s;
    size_t i = 2;
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        s.emplace_back(f[i + 1], i);
        if (f[i + 1] == 0xDA)
            break;
        i += 2 + ((f[i + 2] << 8) | f[i + 3]);
    }
    return s;
}

Bytes LumaTableOf(const Bytes& f)
{
    for (auto [marker, at] : Segments(f))
        if (marker == 0xDB)
            return Bytes(f.begin() + static_cast<long>(at) + 5, f.begin() + static_cast<long>(at) + 69);
    return {};
}

TEST(RtpFrame, LayoutOfScaledTablesFrame)
{
    const Bytes scan = {0x12, 0x34, 0x56};
    const Bytes f = Build(50, scan, 0, 704, 480);
    ASSERT_EQ(f.size(), 2u + 134 + 420 + 19 + 14 + 3 + 2);
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[1], 0xD8);
    const auto segs = Segments(f);
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[0].first, 0xDB);
    EXPECT_EQ(segs[1].first, 0xC4);
    EXPECT_EQ(segs[2].first, 0xC0);
    EXPECT_EQ(segs[3].first, 0xDA);
    const Bytes sof(f.begin() + static_cast<long>(segs[2].second), f.begin() + static_cast<long>(segs[2].second) + 19);
    EXPECT_EQ(sof, (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0xC0, 0x03, 0x00, 0x22, 0x00, 0x01, 0x11,
                          0x01, 0x02, 0x11, 0x01}));
    EXPECT_EQ(Bytes(f.end() - 5, f.end()), (Bytes{0x12, 0x34, 0x56, 0xFF, 0xD9}));
    EXPECT_EQ(f[segs[0].second + 4], 0x00);       // luma table id
    EXPECT_EQ(f[segs[0].second + 4 + 65], 0x01);  // chroma table id
}

TEST(RtpFrame, QualityScaling)
{
    // Q 50 is Annex K unchanged (zigzag order); 0 acts as 1, 100..127 as 99.
    const Bytes q50 = LumaTableOf(Build(50, {}));
    ASSERT_EQ(q50.size(), 64u);
    EXPECT_EQ(Bytes(q50.begin(), q50.begin() + 8), (Bytes{16, 11, 12, 14, 12, 10, 16, 14}));
    EXPECT_EQ(q50[63], 99);
    EXPECT_EQ(LumaTableOf(Build(0, {})), LumaTableOf(Build(1, {})));
    EXPECT_EQ(LumaTableOf(Build(1, {}))[0], 255);  // 16 * 50 clamped
    for (int q : {100, 110, 127})
        EXPECT_EQ(LumaTableOf(Build(q, {})), LumaTableOf(Build(99, {}))) << q;
    EXPECT_EQ(LumaTableOf(Build(99, {}))[0], 1);  // (2 * 16 + 50) / 100 clamped up
    EXPECT_EQ(RtpQuantFactor(0), 5000);
    EXPECT_EQ(RtpQuantFactor(25), 200);
    EXPECT_EQ(RtpQuantFactor(75), 50);
    EXPECT_EQ(RtpQuantFactor(120), 2);
}

TEST(RtpFrame, RestartIntervalWritesDri)
{
    const Bytes f = Build(50, {1}, 0x0010);
    EXPECT_EQ(Bytes(f.begin() + 2, f.begin() + 8), (Bytes{0xFF, 0xDD, 0x00, 0x04, 0x00, 0x10}));
    const Bytes g = Build(50, {1}, 0);
    EXPECT_EQ(g[3], 0xDB);
}

struct InBandCase {
    const char* name;
    int precision;
    int length;       // declared table bytes
    int available;    // table bytes present
    Bytes expectIds;  // Pq/Tq bytes of the DQT segments written
};

TEST(RtpFrame, InBandTables)
{
    const InBandCase cases[] = {
        {"two 8-bit", 0, 128, 128, {0x00, 0x01}},
        {"two 16-bit", 1, 256, 256, {0x10, 0x11}},
        {"at most four, rest skipped", 0, 300, 300, {0x00, 0x01, 0x02, 0x03}},
        {"partial table dropped", 0, 100, 100, {0x00}},
        {"none", 0, 0, 0, {}},
    };
    for (const InBandCase& c : cases) {
        Bytes scan = {0, static_cast<uint8_t>(c.precision), static_cast<uint8_t>(c.length >> 8),
                      static_cast<uint8_t>(c.length)};
        for (int i = 0; i < c.available; ++i)
            scan.push_back(static_cast<uint8_t>(i + 1));
        scan.push_back(0xAB);  // first scan byte
        const Bytes f = Build(255, scan);
        ASSERT_FALSE(f.empty()) << c.name;
        Bytes ids;
        size_t tableBytes = c.precision ? 128 : 64;
        for (auto [marker, at] : Segments(f))
            if (marker == 0xDB) {
                EXPECT_EQ((f[at + 2] << 8) | f[at + 3], static_cast<int>(3 + tableBytes)) << c.name;
                ids.push_back(f[at + 4]);
                EXPECT_EQ(f[at + 5], (ids.size() - 1) * tableBytes + 1) << c.name;
            }
        EXPECT_EQ(ids, c.expectIds) << c.name;
        EXPECT_EQ(f[f.size() - 3], 0xAB) << c.name;
        EXPECT_LE(f.size(), RtpFrameCapacity(scan.size())) << c.name;
    }
}

TEST(RtpFrame, TableHeaderBeyondDataIsRefused)
{
    EXPECT_TRUE(Build(255, {0, 0, 0}).empty());  // header itself cut short
    EXPECT_TRUE(Build(255, {0, 0, 0, 65, 1, 2, 3}).empty());  // Length past the data
    EXPECT_FALSE(Build(128, Bytes(4 + 127, 0)).empty());  // Length 0 fits
    Bytes scan = {0, 0, 0x00, 0x80};
    scan.resize(4 + 127);
    EXPECT_TRUE(Build(200, scan).empty());
    EXPECT_TRUE(Build(50, {}, 0, 70000, 8).empty());
}

TEST(RtpFrame, CapacityHoldsTheLargestHeaders)
{
    // Four 16-bit tables and DRI, with no scan bytes left over.
    Bytes scan = {0, 1, 0x02, 0x00};
    scan.resize(4 + 512, 7);
    const Bytes f = Build(255, scan, 1);
    ASSERT_FALSE(f.empty());
    EXPECT_LE(f.size(), RtpFrameCapacity(scan.size()));
    EXPECT_LE(Build(1, {}, 1).size(), RtpFrameCapacity(0));
    RTP_FRAME_PARAMS p;
    p.q = 50;
    uint8_t tiny[100];
    EXPECT_EQ(BuildRtpFrame(p, tiny, sizeof tiny), 0u);
}

}  // namespace
