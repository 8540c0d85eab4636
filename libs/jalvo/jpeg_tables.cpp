// Annex K quantisation tables with their RTP/JPEG scaling, and the Annex K
// Huffman tables laid out as one DHT segment.
#include "libs/jalvo/jpeg_tables.h"

#include <algorithm>
#include <array>

namespace {

uint8_t* PutTable(uint8_t* p, uint8_t classAndId, const JPEG_HUFF_TABLE& table)
{
    *p++ = classAndId;
    p = std::copy(std::begin(table.counts), std::end(table.counts), p);
    return std::copy(table.values, table.values + table.numValues, p);
}

std::array<uint8_t, kStandardDhtSize> BuildDht()
{
    std::array<uint8_t, kStandardDhtSize> dht{};
    uint8_t* p = dht.data();
    *p++ = 0xFF;
    *p++ = 0xC4;
    *p++ = 0x01;
    *p++ = 0xA2;
    p = PutTable(p, 0x00, kJpegLumDc);
    p = PutTable(p, 0x01, kJpegChromDc);
    p = PutTable(p, 0x10, kJpegLumAc);
    PutTable(p, 0x11, kJpegChromAc);
    return dht;
}

}  // namespace

static_assert(4 + 2 * (17 + 12) + 2 * (17 + 162) == kStandardDhtSize);

const uint8_t* StandardDht()
{
    static const std::array<uint8_t, kStandardDhtSize> dht = BuildDht();
    return dht.data();
}

int RtpQuantFactor(int q)
{
    q = std::clamp(q & 0x7F, 1, 99);
    return q < 50 ? 5000 / q : 200 - 2 * q;
}

void MakeRtpQuantTables(int q, uint8_t luma[64], uint8_t chroma[64])
{
    const int factor = RtpQuantFactor(q);
    for (int k = 0; k < 64; ++k) {
        const int pos = kJpegZigZag[k];
        luma[k] = static_cast<uint8_t>(std::clamp((factor * kJpegLumQuantBase[pos] + 50) / 100, 1, 255));
        chroma[k] = static_cast<uint8_t>(std::clamp((factor * kJpegChromQuantBase[pos] + 50) / 100, 1, 255));
    }
}
