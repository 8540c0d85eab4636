// Codec names, stamps, resolution codes, MD5 and CRC-16.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/crc16.h"
#include "app/clipfiles/frame_header.h"
#include "app/clipfiles/md5.h"

namespace {

int Lookup(const char* s)
{
    char name[8] = {};
    std::memcpy(name, s, std::min<size_t>(8, std::strlen(s)));
    return CodecIdFromName(name);
}

}  // namespace

TEST(CodecId, NameTable)
{
    const struct {
        const char* name;
        int id;
    } cases[] = {
        {"H264", 6},      {"MPEG4", 7},     {"MJPEG", 8},    {"PCM", 9},
        {"ADPCM", 10},    {"UNKNOWN", 11},  {"G726", 12},    {"PCMU", 13},
        {"PCMA", 14},     {"AAC", 15},      {"MPA", 16},     {"I_ADPCM", 17},
        {"I_ADPCMX", 17}, {"UNKNOWNS", 11}, {"", -1},        {"H26", -1},
        {"PCMX", -1},     {"h264", -1},     {"G7260", -1},   {"MPEG", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(c.name), c.id) << c.name;
}

TEST(StampDiffMs, TickAndClockModes)
{
    const struct {
        TIME_STAMP a, b;
        int mode, interval, ms;
    } cases[] = {
        {{10, 0}, {12, 0}, TIME_MODE_TICKS, 40, 80},
        {{12, 0}, {10, 0}, TIME_MODE_TICKS, 33, -66},
        {{0, 0}, {12, 0}, TIME_MODE_TICKS, 40, 0},
        {{12, 5}, {0, 9}, TIME_MODE_TICKS, 40, 0},
        {{0, 100}, {500000, 110}, TIME_MODE_CLOCK, 40, 10500},
        {{500000, 110}, {0, 100}, TIME_MODE_CLOCK, 40, -10500},
        {{0, 100}, {0, 111}, TIME_MODE_CLOCK, 40, 0},
        {{0, 0}, {5, 1}, TIME_MODE_CLOCK, 40, 0},
        {{999999, 5}, {1, 6}, TIME_MODE_CLOCK, 40, 1},  // seconds and micros apart
        {{1, 6}, {999999, 5}, TIME_MODE_CLOCK, 40, -1},
        {{1500, 7}, {0, 7}, TIME_MODE_CLOCK, 40, -1},         // toward zero
        {{1, 0x7FFFFFF0}, {0x7FFFFFF0, 0x7FFFFFF0}, TIME_MODE_TICKS, 40, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StampDiffMs(c.a, c.b, c.mode, c.interval), c.ms)
            << c.a.low << "," << c.a.high << " -> " << c.b.low << "," << c.b.high;
    }
}

TEST(ClassifyResolution, Table)
{
    const struct {
        uint32_t w, h, code;
    } cases[] = {
        {704, 576, 0x12},     {704, 480, 0x11},   {352, 288, 0x06},   {320, 240, 0x05},
        {720, 576, 0x202},    {360, 240, 0x81},   {800, 608, 0x401},  {1280, 720, 0x1001},
        {1920, 1072, 0x8001}, {1920, 1080, 0x8001}, {2040, 1536, 0x10001},
        {100, 100, 0x20001},  {2048, 1, 0x20001}, {2049, 100, 0},     {100, 1537, 0},
        {0, 576, 0},          {4096, 2160, 0},    {0xFFFFFFFF, 576, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyResolution(c.w, c.h), c.code) << c.w << "x" << c.h;
}

TEST(Md5, RfcVectorsAndOpenSslOnEveryTailLength)
{
    const struct {
        const char* in;
        const char* hex;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        uint8_t d[16];
        ComputeMd5(reinterpret_cast<const uint8_t*>(v.in), std::strlen(v.in), d);
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
        EXPECT_STREQ(hex, v.hex) << v.in;
    }

    std::mt19937 rng(7);
    std::vector<uint8_t> buf(4096 + 200);
    for (auto& b : buf)
        b = uint8_t(rng());
    for (size_t len : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 4296}) {
        for (size_t start : {0, 1, 3}) {
            uint8_t ours[16], ref[16];
            unsigned refLen = 0;
            ComputeMd5(buf.data() + start, len - start, ours);
            EVP_Digest(buf.data() + start, len - start, ref, &refLen, EVP_md5(), nullptr);
            EXPECT_EQ(std::memcmp(ours, ref, 16), 0) << "length " << len - start;
        }
    }
}

TEST(Crc16, ArcCheckValueAndSlicingMatchesBytewise)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(0, digits, 9), 0xBB3D);
    EXPECT_EQ(Crc16Bytewise(0, digits, 9), 0xBB3D);
    EXPECT_EQ(Crc16(0, digits, 0), 0);

    std::mt19937 rng(11);
    std::vector<uint8_t> buf(1500);
    for (auto& b : buf)
        b = uint8_t(rng());
    for (size_t len = 0; len < 70; ++len) {
        for (size_t start = 0; start < 8; ++start) {
            const uint16_t init = uint16_t(rng());
            ASSERT_EQ(Crc16(init, buf.data() + start, len), Crc16Bytewise(init, buf.data() + start, len))
                << "length " << len << " start " << start;
        }
    }
    EXPECT_EQ(Crc16(0, buf.data(), buf.size()), Crc16Bytewise(0, buf.data(), buf.size()));
}
