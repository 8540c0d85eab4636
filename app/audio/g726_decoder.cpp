// G.726 payload unpacking for the two decoders; the per-code-word work is
// G726DecodeCode.
#include "app/audio/g726_decoder.h"

int G726FixedDecoder::Decode(int16_t* samples, const uint8_t* payload, uint32_t length)
{
    int16_t* out = samples;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t byte = payload[i];
        *out++ = static_cast<int16_t>(static_cast<uint16_t>(G726DecodeCode(&m_state, byte & 15, 4) * 4));
        *out++ = static_cast<int16_t>(static_cast<uint16_t>(G726DecodeCode(&m_state, byte >> 4, 4) * 4));
    }
    return static_cast<int>(4 * length);
}

G726MultiDecoder::G726MultiDecoder() : m_codeSize(4), m_carriedCount(0), m_carriedBits(0)
{
    G726ResetState(&m_state);
}

int G726MultiDecoder::Configure(uint32_t bitRate)
{
    if (bitRate != 16000 && bitRate != 24000 && bitRate != 32000 && bitRate != 40000)
        return -1;
    m_codeSize = static_cast<int>(bitRate / 8000);
    G726ResetState(&m_state);
    m_carriedCount = 0;
    m_carriedBits = 0;
    return 0;
}

uint32_t G726MultiDecoder::SamplesFor(uint32_t length) const
{
    return static_cast<uint32_t>((static_cast<uint64_t>(length) * 8 + m_carriedCount) / m_codeSize);
}

namespace {

inline int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

}  // namespace

int G726MultiDecoder::Decode(int16_t* samples, const uint8_t* payload, uint32_t length)
{
    if (length == 0)
        return -1;
    const int size = m_codeSize;
    const uint32_t mask = (1u << size) - 1;
    // Bit accumulator: `count` valid bits, right-aligned, carried bits first.
    uint32_t bits = m_carriedCount > 0 ? m_carriedBits : 0;
    int count = m_carriedCount;
    int16_t* out = samples;
    for (uint32_t i = 0; i < length; ++i) {
        bits = (bits << 8) | payload[i];
        count += 8;
        while (count >= size) {
            count -= size;
            *out++ = Clamp16(G726DecodeCode(&m_state, (bits >> count) & mask, size) * 4);
        }
        bits &= (1u << count) - 1;
    }
    if (count > 0) {
        m_carriedBits = bits;
        m_carriedCount = count;
    } else {
        m_carriedCount = 0;  // the carried value stays as it was
    }
    return static_cast<int>(2 * (out - samples));
}
