// The audio player's decode step: one compressed payload of a coding of the
// codec number space in, linear PCM and its output format out. Holds the
// decoder states the player keeps for the whole program, the PCM unit phase
// and the G.726 rate memory. Used by CAudioPlayer and by quorvex-cli.
#pragma once

#include <cstdint>
#include <memory>

#include "app/audio/adpcm8_decoder.h"
#include "app/audio/audio_format.h"
#include "app/audio/g726_decoder.h"

// Audio codings of the codec number space that the player handles.
enum : int {
    AUDIO_CODEC_ADPCM8 = 2,
    AUDIO_CODEC_IMA16 = 4,
    AUDIO_CODEC_G726_32 = 5,
    AUDIO_CODEC_PCM = 9,
    AUDIO_CODEC_G726 = 12,
    AUDIO_CODEC_PCMU = 13,
    AUDIO_CODEC_PCMA = 14,
    AUDIO_CODEC_IMA204 = 17,
};

struct AUDIO_PCM {
    const uint8_t* data;  // the path's output buffer, valid until the next call
    uint32_t bytes;
    uint32_t rate;
    uint32_t bits;
};

class CAudioDecodePath {
public:
    static constexpr uint32_t kBufferSize = 32000;
    static constexpr uint32_t kPcmUnit = 625;

    CAudioDecodePath();

    // Decodes as PlayTimedFrame (timed) or PlayFrame (not timed) does.
    // Returns 1 with *pcm filled; 0 for a coding not handled, a G.726
    // payload the decoder refuses, or a payload or result larger than the
    // buffers (dropped: no decoder state changes then).
    int Decode(uint32_t length, const uint8_t* payload, int codec, const AudioFormat* format,
               int trimPcmUnits, bool timed, AUDIO_PCM* pcm);
    // G.711 tables, the 32 kbit/s G.726 state, and the G.726 rate memory.
    void ResetDecoders();

    uint32_t PcmUnitPhase() const { return m_phase; }
    uint32_t CurrentG726Rate() const { return m_g726Rate; }

private:
    uint32_t CopyTrimmed(const uint8_t* in, uint32_t length, uint8_t* out);

    std::unique_ptr<int16_t[]> m_output;  // kBufferSize bytes
    std::unique_ptr<uint8_t[]> m_input;   // kBufferSize bytes
    uint32_t m_phase;
    uint32_t m_g726Rate;
    Adpcm8Decoder m_adpcm8;
    G726FixedDecoder m_g726Fixed;
    G726MultiDecoder m_g726Multi;
};
