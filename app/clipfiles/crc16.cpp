// CRC-16/ARC: a byte-at-a-time reference and a slicing-by-8 form that
// consumes eight bytes per step with eight derived tables.
#include "app/clipfiles/crc16.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables()
{
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t v = uint16_t(i);
        for (int b = 0; b < 8; ++b)
            v = (v & 1) ? uint16_t((v >> 1) ^ 0xA001) : uint16_t(v >> 1);
        t[0][i] = v;
    }
    for (int k = 1; k < 8; ++k) {
        for (int i = 0; i < 256; ++i)
            t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    }
    return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint16_t Crc16Bytewise(uint16_t initial, const uint8_t* data, size_t length)
{
    uint16_t v = initial;
    for (size_t i = 0; i < length; ++i)
        v = uint16_t((v >> 8) ^ kTables[0][(v ^ data[i]) & 0xFF]);
    return v;
}

uint16_t Crc16(uint16_t initial, const uint8_t* data, size_t length)
{
    static_assert(std::endian::native == std::endian::little);
    uint32_t v = initial;
    while (length >= 8) {
        uint64_t w;
        std::memcpy(&w, data, 8);
        w ^= v;
        v = kTables[7][w & 0xFF] ^ kTables[6][(w >> 8) & 0xFF] ^ kTables[5][(w >> 16) & 0xFF] ^
            kTables[4][(w >> 24) & 0xFF] ^ kTables[3][(w >> 32) & 0xFF] ^
            kTables[2][(w >> 40) & 0xFF] ^ kTables[1][(w >> 48) & 0xFF] ^ kTables[0][w >> 56];
        data += 8;
        length -= 8;
    }
    return Crc16Bytewise(uint16_t(v), data, length);
}
