// CSilentAudio: an audio sink without a device. Every block is taken and
// nothing is ever queued, so playback paces by the pictures alone.
#pragma once

#include "app/audio/audio_sink.h"

class CSilentAudio : public CAudioSink {
public:
    int PlayTimedFrame(uint32_t, const uint8_t*, int, const TIME_STAMP&, const AUDIO_FORMAT_WORDS&, int) override
    {
        return 1;
    }
    int PlayFrame(uint32_t, const uint8_t*, int, const AUDIO_FORMAT_WORDS&, int) override { return 1; }
    uint32_t QueuedBuffers() override { return 0; }
    TIME_STAMP PlayingStamp() override { return {}; }
    void Pause() override {}
    void Restart() override {}
    void ResetOutput(uint32_t, uint32_t, bool) override {}
};
