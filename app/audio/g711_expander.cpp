// G.711 expansion tables and the per-byte lookup.
#include "app/audio/g711_expander.h"

namespace {

struct G711_TABLES {
    int16_t alaw[256];
    int16_t ulaw[256];
};

int16_t ALawSample(uint8_t code)
{
    const int a = code ^ 0x55;
    const int segment = (a >> 4) & 7;
    const int mantissa = a & 15;
    const int t = segment == 0 ? mantissa * 16 + 8 : (mantissa * 16 + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

int16_t MuLawSample(uint8_t code)
{
    const int u = ~code & 0xFF;
    const int t = ((u & 15) * 8 + 0x84) << ((u >> 4) & 7);
    return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

const G711_TABLES& Tables()
{
    static const G711_TABLES tables = [] {
        G711_TABLES built{};
        for (int i = 0; i < 256; ++i) {
            built.alaw[i] = ALawSample(static_cast<uint8_t>(i));
            built.ulaw[i] = MuLawSample(static_cast<uint8_t>(i));
        }
        return built;
    }();
    return tables;
}

}  // namespace

void G711Expander::EnsureTables()
{
    Tables();
}

int16_t G711Expander::Sample(int law, uint8_t code)
{
    return law == MuLaw ? Tables().ulaw[code] : Tables().alaw[code];
}

int G711Expander::Expand(int law, int16_t* samples, const uint8_t* payload, uint32_t length)
{
    const int16_t* table = law == MuLaw ? Tables().ulaw : Tables().alaw;
    for (uint32_t i = 0; i < length; ++i)
        samples[i] = table[payload[i]];
    return static_cast<int>(2 * length);
}
