// CAudioPlayerSink: the audio player as the playback engine sees it. Serialises
// every call, since the playback thread and the clock thread both use it.
#pragma once

#include <mutex>

#include "app/audio/audio_player.h"
#include "app/audio/audio_sink.h"

class CAudioPlayerSink : public CAudioSink {
public:
    int PlayTimedFrame(uint32_t length, const uint8_t* payload, int codec, const TIME_STAMP& stamp,
                       const AUDIO_FORMAT_WORDS& format, int trimPcmUnits) override;
    int PlayFrame(uint32_t length, const uint8_t* payload, int codec,
                  const AUDIO_FORMAT_WORDS& format, int trimPcmUnits) override;
    uint32_t QueuedBuffers() override;
    TIME_STAMP PlayingStamp() override;
    void Pause() override;
    void Restart() override;
    void ResetOutput(uint32_t rate, uint32_t bits, bool resetDecoders) override;
    // The device's volume: an atomic, no lock.
    void SetVolume(int percent) override { m_player.SetVolume(percent); }

    CAudioPlayer& Player() { return m_player; }

private:
    std::mutex m_mutex;
    CAudioPlayer m_player;
};
