// 8-bit adaptive PCM encoder for family-2 audio records: analysis by
// synthesis over the 256 codes with the decoder's own arithmetic.
#include "tools/clipwriter/mpeg4_family2_audio.h"

#include <algorithm>
#include <cstdlib>

#include "app/video/mpeg4/family2_payload.h"

namespace {

const int kStep[64] = {128,  138,  149,  161,  174,  188,  203,  219,  236,  255,   276,   298,   322,
                       348,  375,  406,  438,  473,  511,  552,  596,  644,  695,  751,   811,   876,
                       946,  1022, 1104, 1192, 1288, 1391, 1502, 1622, 1752, 1892, 2043,  2207,  2384,
                       2574, 2780, 3003, 3243, 3502, 3783, 4085, 4412, 4765, 5146, 5558,  6003,  6483,
                       7002, 7562, 8167, 8820, 9526, 10288, 11111, 12000, 12960, 13997, 15117, 16327};

int Adjustment(int m)
{
    if (m < 20)
        return -2;
    if (m < 64)
        return -1;
    if (m < 66)
        return 0;
    if (m >= 127)
        return 25;
    if (m >= 124)
        return 24;
    // From 66 on the adjustment grows by one every 3, 2, 3, 2 ... magnitudes.
    const int k = m - 66;
    return 1 + (k / 5) * 2 + (k % 5 >= 3 ? 1 : 0);
}

// The decoder's step for one code: the new predictor and step index.
void DecodeStep(uint8_t code, int32_t& predictor, int& stepIndex)
{
    const bool subtract = code & 0x80;
    const int m = code & 0x7F;
    int step = kStep[stepIndex];
    int32_t delta = 0;
    for (int bit = 6; bit >= 0; --bit) {
        if (m & (1 << bit))
            delta += step;
        step >>= 1;
    }
    delta += step;
    predictor += subtract ? -delta : delta;
    stepIndex = std::clamp(stepIndex + Adjustment(m), 0, 63);
    predictor = std::clamp(predictor, -32768, 32767);
}

uint8_t BestCode(int target, const ADPCM8_ENCODER_STATE& s)
{
    uint8_t best = 0;
    long bestError = -1;
    for (int code = 0; code < 256; ++code) {
        int32_t p = s.predictor;
        int index = s.stepIndex;
        DecodeStep(static_cast<uint8_t>(code), p, index);
        const long error = std::labs(static_cast<long>(target) - p);
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = static_cast<uint8_t>(code);
        }
    }
    return best;
}

}  // namespace

void EncodeAdpcm8(const int16_t* samples, int count, ADPCM8_ENCODER_STATE& state, std::vector<uint8_t>& out)
{
    for (int i = 0; i < count; ++i) {
        const uint8_t code = BestCode(samples[i], state);
        DecodeStep(code, state.predictor, state.stepIndex);
        out.push_back(code);
    }
}

std::vector<uint8_t> MakeFamily2AudioPayload(const int16_t* samples, int count, ADPCM8_ENCODER_STATE& state)
{
    std::vector<uint8_t> out;
    EncodeAdpcm8(samples, count, state, out);
    const int16_t hold = count > 0 ? samples[count - 1] : 0;
    while (out.size() % 4)
        EncodeAdpcm8(&hold, 1, state, out);
    ReverseWords32(out.data(), out.size(), out.size());
    return out;
}
