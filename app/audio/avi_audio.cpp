// The AVI step's audio gathering and the player arguments of a run.
#include "app/audio/avi_audio.h"

#include <cstring>

AVI_AUDIO_PLAY AviAudioPlay(bool pcmAddressed, int family)
{
    AVI_AUDIO_PLAY p;
    if (pcmAddressed) {
        p.codec = 9;
        p.format.word[1] = family == 5 ? 8 : 16;
        p.format.word[2] = family == 5 ? 16000 : 8000;
        p.trimPcmUnits = 0;
    } else {
        p.codec = family;
        p.trimPcmUnits = 1;
    }
    return p;
}

bool CAviAudioAssembly::Add(const uint8_t* audio, size_t size)
{
    if (size <= 1)
        return false;
    if (m_length == 0) {
        if (size >= kLargestDelivery)
            return false;
        std::memset(m_buffer.get(), 0, kBufferSize);
        std::memcpy(m_buffer.get(), audio, size);
        m_length = size;
        return m_length > kHoldBytes;
    }
    // A held run is always sent with the next delivery; a delivery too
    // large for the buffer is dropped.
    if (size <= kLargestDelivery) {
        std::memcpy(m_buffer.get() + m_length, audio, size);
        m_length += size;
    }
    return true;
}
