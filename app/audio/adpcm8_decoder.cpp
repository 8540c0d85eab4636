// The family-2 8-bit ADPCM decoder: seven binary-weighted step fractions
// plus a rounding term, and a step index moved by the code's magnitude.
#include "app/audio/adpcm8_decoder.h"

namespace {

const int32_t kStep[64] = {
    128,  138,  149,  161,  174,  188,  203,  219,  236,  255,  276,  298,  322,
    348,  375,  406,  438,  473,  511,  552,  596,  644,  695,  751,  811,  876,
    946,  1022, 1104, 1192, 1288, 1391, 1502, 1622, 1752, 1892, 2043, 2207, 2384,
    2574, 2780, 3003, 3243, 3502, 3783, 4085, 4412, 4765, 5146, 5558, 6003, 6483,
    7002, 7562, 8167, 8820, 9526, 10288, 11111, 12000, 12960, 13997, 15117, 16327};

struct AdjustTable {
    int8_t adjust[128];
    constexpr AdjustTable() : adjust{}
    {
        // Upper ends of the magnitude ranges and their adjustments.
        const int ends[] = {19, 63, 65, 68, 70, 73, 75, 78, 80, 83, 85, 88, 90, 93,
                            95, 98, 100, 103, 105, 108, 110, 113, 115, 118, 120, 123, 126, 127};
        int m = 0;
        for (int r = 0; r < 28; ++r)
            for (; m <= ends[r]; ++m)
                adjust[m] = static_cast<int8_t>(r - 2);
    }
};

constexpr AdjustTable kAdjust;

}  // namespace

void Adpcm8Decoder::Reset()
{
    m_predictor = 0;
    m_stepIndex = 0;
}

int Adpcm8Decoder::Decode(int16_t* samples, const uint8_t* payload, uint32_t length)
{
    int32_t predictor = m_predictor;
    int32_t index = m_stepIndex;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t code = payload[i];
        const uint32_t magnitude = code & 0x7F;
        int32_t step = kStep[index];
        int32_t delta = 0;
        for (int bit = 6; bit >= 0; --bit) {
            if (code & (1u << bit))
                delta += step;
            step >>= 1;
        }
        delta += step;
        predictor += (code & 0x80) ? -delta : delta;
        index += kAdjust.adjust[magnitude];
        index = index < 0 ? 0 : (index > 63 ? 63 : index);
        predictor = predictor < -32768 ? -32768 : (predictor > 32767 ? 32767 : predictor);
        samples[i] = static_cast<int16_t>(predictor);
    }
    m_predictor = predictor;
    m_stepIndex = static_cast<int16_t>(index);
    return static_cast<int>(length);
}
