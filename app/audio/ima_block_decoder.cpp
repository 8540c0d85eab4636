// IMA ADPCM block decoding with the exact-product difference
// ((2m + 1) x step) >> 3.
#include "app/audio/ima_block_decoder.h"

const int32_t kImaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int32_t kImaIndexAdjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

namespace {

inline int16_t Expand(uint32_t code, int32_t* predictor, int32_t* index)
{
    const int32_t step = kImaStep[*index];
    const int32_t diff = ((2 * static_cast<int32_t>(code & 7) + 1) * step) >> 3;
    int32_t p = (code & 8) ? *predictor - diff : *predictor + diff;
    p = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
    *predictor = p;
    int32_t i = *index + kImaIndexAdjust[code];
    *index = i < 0 ? 0 : (i > 88 ? 88 : i);
    return static_cast<int16_t>(p);
}

}  // namespace

int ImaBlockDecoder::DecodeBlocks(int16_t* samples, const uint8_t* payload, uint32_t length,
                                  uint32_t blockSize)
{
    if (blockSize < 5)
        return 0;
    int16_t* out = samples;
    for (uint32_t at = 0; length - at >= blockSize; at += blockSize) {
        const uint8_t* block = payload + at;
        int32_t predictor = static_cast<int16_t>(static_cast<uint16_t>(block[0] | (block[1] << 8)));
        int32_t index = block[2] > 88 ? 88 : block[2];
        *out++ = static_cast<int16_t>(predictor);
        for (uint32_t i = 4; i < blockSize; ++i) {
            *out++ = Expand(block[i] & 15, &predictor, &index);
            *out++ = Expand(block[i] >> 4, &predictor, &index);
        }
    }
    return static_cast<int>(2 * (out - samples));
}
