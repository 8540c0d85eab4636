// CAudioPlayer: the program's one audio player. Decodes each audio payload
// (CAudioDecodePath) and queues the PCM on the wave-out library it derives
// from, reopening the device when the output format changes.
// Not locked: callers serialise their calls (the playback thread's lock).
#pragma once

#include <chrono>
#include <cstdint>

#include "app/audio/audio_decode_path.h"
#include "app/audio/audio_format.h"
#include "libs/sonvox/sonvox.h"

class CAudioPlayer : public CSonvox {
public:
    // Opens the device for 8000 Hz, 16-bit, mono.
    CAudioPlayer();
    ~CAudioPlayer() override;

    // Codings 2, 4, 5 and 9, written without an interval. Returns the
    // device-open flag, or 0 when the coding is not handled.
    int PlayFrame(uint32_t length, const uint8_t* payload, int codec, const AudioFormat* format,
                  int trimPcmUnits);
    // Codings 2, 4, 5, 9, 12, 13, 14 and 17, written with `interval`.
    // Returns the device-open flag, or 0 when the coding is not handled or
    // the payload is refused or dropped.
    int PlayTimedFrame(uint32_t length, const uint8_t* payload, int codec, const AUDIO_INTERVAL& interval,
                       const AudioFormat* format, int trimPcmUnits);
    // Reopens for rate/bits when the device differs, then writes. 1 queued.
    int SubmitPcm(WAVE_HEADER* header, uint32_t rate, uint32_t bits, const AUDIO_INTERVAL* interval);
    // Reset the device, and close and reopen it unless it is open for this
    // rate and bits already; optionally reset the decoders. Returns at once:
    // the next write waits until 100 ms after the reset.
    void ResetOutput(uint32_t rate, uint32_t bits, bool resetDecoders);

    int DeviceOpen() const { return m_deviceOpen; }
    const CAudioDecodePath& DecodePath() const { return m_decode; }

private:
    int Play(uint32_t length, const uint8_t* payload, int codec, const AUDIO_INTERVAL* interval,
             const AudioFormat* format, int trimPcmUnits);

    CAudioDecodePath m_decode;
    int m_deviceOpen;
    std::chrono::steady_clock::time_point m_settledAt{};
};
