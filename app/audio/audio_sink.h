// CAudioSink: what the playback steps and the playback thread use of the
// audio player. The program's player and the tests' fake devices implement it.
#pragma once

#include <cstdint>

#include "app/clipfiles/frame_header.h"

// Four words passed with an audio payload: word 1 bits per sample, word 2
// sample rate (both 0 when the payload's coding has no such fields).
struct AUDIO_FORMAT_WORDS {
    uint32_t word[4] = {0, 0, 0, 0};
};

class CAudioSink {
public:
    virtual ~CAudioSink() = default;
    // Decodes and queues one payload with its stamp; nonzero when queued.
    virtual int PlayTimedFrame(uint32_t length, const uint8_t* payload, int codec,
                               const TIME_STAMP& stamp, const AUDIO_FORMAT_WORDS& format,
                               int trimPcmUnits) = 0;
    // Decodes and queues one payload without a stamp.
    virtual int PlayFrame(uint32_t length, const uint8_t* payload, int codec,
                          const AUDIO_FORMAT_WORDS& format, int trimPcmUnits) = 0;
    // Buffers written and not yet played.
    virtual uint32_t QueuedBuffers() = 0;
    // The stamp of the buffer now playing.
    virtual TIME_STAMP PlayingStamp() = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Drops everything queued and reopens the device for rate and bits.
    virtual void ResetOutput(uint32_t rate, uint32_t bits, bool resetDecoders) = 0;
    // The listening volume in percent (0: muted, 100: as recorded), for
    // what is heard only: decoded samples are not changed. Any thread.
    virtual void SetVolume(int percent) { (void)percent; }
};
