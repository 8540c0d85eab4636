// Quantisation stage of the JPEG encoder (scalar reference).
#include "app/still/jpeg_quant.h"

#include <algorithm>
#include <cstdlib>

#include "app/still/jpeg_tables.h"

void JpegBuildQuantTable(const uint8_t base[64], int quality, JPEG_QUANT_TABLE* table)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    int smallest = 255;
    for (int i = 0; i < 64; ++i) {
        int v = (base[i] * scale + 50) / 100;
        v = std::clamp(v, 1, 255);
        table->q[i] = static_cast<uint16_t>(v);
        smallest = std::min(smallest, v);
    }
    table->shift = 19 + kJpegLog2[smallest];
    for (int i = 0; i < 64; ++i)
        table->recip[i] = static_cast<uint32_t>((uint64_t{1} << table->shift) / (8u * table->q[i]));
}

uint64_t JpegQuantizeScalar(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64])
{
    const int shift = table.shift;
    const uint32_t round = uint32_t{1} << (shift - 1);
    uint64_t nonZero = 0;
    for (int k = 63; k >= 1; --k) {
        const int pos = kJpegZigZag[k];
        // |coefficient| <= 16320 and recip <= 2^16, so the product fits 32 bits.
        const uint32_t mag = table.recip[pos] * static_cast<uint32_t>(std::abs(block[pos]));
        uint32_t q = (mag + round) >> shift;
        q = std::min<uint32_t>(q, 1023);
        zz[k] = static_cast<int16_t>(block[pos] < 0 ? -static_cast<int>(q) : static_cast<int>(q));
        nonZero |= uint64_t{q != 0} << k;
    }
    const uint32_t mag = table.recip[0] * static_cast<uint32_t>(std::abs(block[0]));
    const uint32_t q = (mag + round) >> shift;
    zz[0] = static_cast<int16_t>(block[0] < 0 ? -static_cast<int>(q) : static_cast<int>(q));
    return nonZero | uint64_t{q != 0};
}
