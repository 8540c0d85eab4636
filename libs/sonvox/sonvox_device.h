// The playing side of sonvox: an SDL audio device that plays queued buffer
// copies in order and reports each one once, through the done callback,
// when it has been handed to the sound card and the next period has begun
// (so "done" means "heard", within one period of a few tens of ms).
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "libs/sonvox/sonvox.h"

// Scales bytes of mono PCM (8-bit unsigned or 16-bit signed little-endian)
// to percent (0..100) in place; 100 leaves them as they are.
SONVOX_API void SonvoxScaleSamples(uint8_t* samples, uint32_t bytes, int bits, int percent);

class CSonvoxDevice {
public:
    // Receives each finished copy once; runs on SDL's audio thread or, for
    // Reset, on the caller's thread. Must not call back into the device.
    using DoneCallback = std::function<void(WAVE_HEADER*)>;

    // Opens the default output for `format`; nullptr and *result set when
    // it cannot. The device starts playing at once. volume (percent, may be
    // null for 100) must outlive the device; each period reads it once.
    static CSonvoxDevice* Open(const WAVE_FORMAT& format, DoneCallback done, int* result,
                               const std::atomic<int>* volume = nullptr);
    // Returns every queued copy as done, then closes.
    ~CSonvoxDevice();

    // Takes a copy whose data holds bufferLength bytes. Always queues.
    void Write(WAVE_HEADER* copy);
    int Pause();
    int Restart();
    // Every queued copy comes back as done, in order, before this returns.
    void Reset();
    // Bytes of buffers played since open.
    uint32_t Position() const { return m_position.load(); }

private:
    CSonvoxDevice(DoneCallback done, uint8_t silence);
    static void SDLCALL Fill(void* self, Uint8* stream, int length);
    void FillLocked(Uint8* stream, int length);

    SDL_AudioDeviceID m_id = 0;
    DoneCallback m_done;
    uint8_t m_silence;
    uint16_t m_bits = 16;
    const std::atomic<int>* m_volume = nullptr;
    std::atomic<uint32_t> m_position{0};

    std::mutex m_lock;                   // guards the three fields below
    std::deque<WAVE_HEADER*> m_queue;    // not yet fully played, in order
    uint32_t m_headOffset = 0;           // bytes of the head already played
    std::vector<WAVE_HEADER*> m_played;  // fully handed over last period
    std::vector<WAVE_HEADER*> m_report;  // scratch for Fill
};
