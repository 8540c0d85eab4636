// The AVI step's audio gathering: small first deliveries are held back and
// sent with the next one, and how a gathered run goes to the audio player
// (codec, format words, trimming). Shared by the step and the headless tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/audio/audio_sink.h"

// What PlayFrame is given for a gathered run.
struct AVI_AUDIO_PLAY {
    int codec = 0;
    AUDIO_FORMAT_WORDS format;
    int trimPcmUnits = 0;
};
// PCM-addressed clips play as PCM (8-bit 16 kHz in family 5, else 16-bit
// 8 kHz) untrimmed; the others by the family's coding, trimmed.
AVI_AUDIO_PLAY AviAudioPlay(bool pcmAddressed, int family);

class CAviAudioAssembly {
public:
    static constexpr size_t kBufferSize = 64001;
    static constexpr size_t kHoldBytes = 500;        // a first delivery up to this is held
    static constexpr size_t kLargestDelivery = 32000;

    CAviAudioAssembly() : m_buffer(new uint8_t[kBufferSize]()) {}

    // Takes one frame's audio. Returns true when the gathered bytes are to
    // be played now (then Clear after playing them).
    bool Add(const uint8_t* audio, size_t size);
    const uint8_t* Data() const { return m_buffer.get(); }
    size_t Length() const { return m_length; }
    void Clear() { m_length = 0; }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_length = 0;
};
