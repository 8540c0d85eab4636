// The per-coding decode of the audio player, with the buffer limits.
#include "app/audio/audio_decode_path.h"

#include <cstring>

#include "app/audio/g711_expander.h"
#include "app/audio/ima_block_decoder.h"

CAudioDecodePath::CAudioDecodePath()
    : m_output(new int16_t[kBufferSize / 2]), m_input(new uint8_t[kBufferSize]), m_phase(0), m_g726Rate(0)
{
    m_adpcm8.Reset();
    ResetDecoders();
}

void CAudioDecodePath::ResetDecoders()
{
    G711Expander::EnsureTables();
    m_g726Fixed.Reset();
    m_g726Rate = 0;
}

uint32_t CAudioDecodePath::CopyTrimmed(const uint8_t* in, uint32_t length, uint8_t* out)
{
    uint32_t written = 0;
    uint32_t left = length;
    while (left > 0) {
        const uint32_t room = kPcmUnit - m_phase;
        if (room <= left) {
            std::memcpy(out + written, in, room);
            in += room;
            left -= room;
            written += room - 1;  // the unit's last byte is overwritten by what follows
            m_phase = 0;
        } else {
            std::memcpy(out + written, in, left);
            written += left;
            m_phase += left;
            left = 0;
        }
    }
    return written;
}

int CAudioDecodePath::Decode(uint32_t length, const uint8_t* payload, int codec, const AudioFormat* format,
                             int trimPcmUnits, bool timed, AUDIO_PCM* pcm)
{
    const AudioFormat descriptor = format != nullptr ? *format : AudioFormat{};
    uint8_t* outBytes = reinterpret_cast<uint8_t*>(m_output.get());
    std::memset(outBytes, 0, kBufferSize);
    std::memset(m_input.get(), 0, kBufferSize);
    if (length > kBufferSize || (length > 0 && payload == nullptr))
        return 0;
    std::memcpy(m_input.get(), payload, length);
    const uint8_t* in = m_input.get();
    int16_t* out = m_output.get();

    uint32_t rate = 8000;
    uint32_t bits = 16;
    uint32_t bytes = 0;
    switch (codec) {
    case AUDIO_CODEC_ADPCM8:
        if (length > kBufferSize / 2)
            return 0;
        bytes = 2 * static_cast<uint32_t>(m_adpcm8.Decode(out, in, length));
        break;
    case AUDIO_CODEC_IMA16:
        if ((length / 16) * 2 * ImaBlockDecoder::SamplesPerBlock(16) > kBufferSize)
            return 0;
        bytes = static_cast<uint32_t>(ImaBlockDecoder::DecodeBlocks(out, in, length, 16));
        break;
    case AUDIO_CODEC_G726_32:
        if (length > kBufferSize / 4)
            return 0;
        bytes = static_cast<uint32_t>(m_g726Fixed.Decode(out, in, length));
        break;
    case AUDIO_CODEC_PCM:
        bytes = trimPcmUnits ? CopyTrimmed(in, length, outBytes) : (std::memcpy(outBytes, in, length), length);
        rate = descriptor.SampleRate();
        bits = descriptor.BitsPerSample();
        break;
    case AUDIO_CODEC_G726: {
        if (!timed)
            return 0;
        const uint32_t bitRate = descriptor.BitsPerSample() * 8000;
        if (bitRate != m_g726Rate) {
            // An unusable rate is dropped; the decoder is never used unconfigured.
            if (m_g726Multi.Configure(bitRate) != 0) {
                m_g726Rate = 0;
                return 0;
            }
            m_g726Rate = bitRate;
        }
        if (2 * static_cast<uint64_t>(m_g726Multi.SamplesFor(length)) > kBufferSize)
            return 0;
        const int result = m_g726Multi.Decode(out, in, length);
        if (result < 0)
            return 0;
        bytes = static_cast<uint32_t>(result);
        break;
    }
    case AUDIO_CODEC_PCMU:
    case AUDIO_CODEC_PCMA:
        if (!timed || length > kBufferSize / 2)
            return 0;
        bytes = static_cast<uint32_t>(
            G711Expander::Expand(codec == AUDIO_CODEC_PCMU ? G711Expander::MuLaw : G711Expander::ALaw, out, in, length));
        break;
    case AUDIO_CODEC_IMA204:
        if (!timed || (length / 204) * 2 * ImaBlockDecoder::SamplesPerBlock(204) > kBufferSize)
            return 0;
        bytes = static_cast<uint32_t>(ImaBlockDecoder::DecodeBlocks(out, in, length, 204));
        rate = descriptor.SampleRate();
        bits = 16;  // the decoded samples are 16-bit whatever the header says
        break;
    default:
        return 0;
    }
    if (timed && codec != AUDIO_CODEC_G726)
        m_g726Rate = 0;
    pcm->data = outBytes;
    pcm->bytes = bytes;
    pcm->rate = rate;
    pcm->bits = bits;
    return 1;
}
