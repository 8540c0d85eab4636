// SDL audio device behind sonvox: the audio callback drains the queue of
// buffer copies and reports finished ones a period later.
#include "libs/sonvox/sonvox_device.h"

#include <cstring>

#include "libs/sonvox/sdl_output.h"

namespace {

// Largest power of two of samples that lasts at most 25 ms.
Uint16 PeriodSamples(uint32_t rate)
{
    uint32_t samples = 64;
    while (samples * 2 <= rate / 40 && samples < 8192)
        samples *= 2;
    return static_cast<Uint16>(samples);
}

}  // namespace

void SonvoxScaleSamples(uint8_t* samples, uint32_t bytes, int bits, int percent)
{
    if (percent >= 100)
        return;
    const int32_t gain = percent <= 0 ? 0 : (percent * 65536 + 50) / 100;
    if (bits == 8) {
        for (uint32_t i = 0; i < bytes; ++i)
            samples[i] = static_cast<uint8_t>(128 + ((int32_t(samples[i]) - 128) * gain >> 16));
        return;
    }
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        const int32_t s = int16_t(uint16_t(samples[i] | samples[i + 1] << 8));
        const uint16_t v = static_cast<uint16_t>(int16_t(s * gain >> 16));
        samples[i] = static_cast<uint8_t>(v);
        samples[i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

CSonvoxDevice::CSonvoxDevice(DoneCallback done, uint8_t silence)
    : m_done(std::move(done)), m_silence(silence)
{
}

CSonvoxDevice* CSonvoxDevice::Open(const WAVE_FORMAT& format, DoneCallback done, int* result,
                                   const std::atomic<int>* volume)
{
    if (format.channels != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.samplesPerSec < 1000 || format.samplesPerSec > 384000) {
        *result = SONVOX_BAD_FORMAT;
        return nullptr;
    }
    auto* device = new CSonvoxDevice(std::move(done), format.bitsPerSample == 8 ? 0x80 : 0x00);
    device->m_bits = format.bitsPerSample;
    device->m_volume = volume;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = 1;
    want.samples = PeriodSamples(format.samplesPerSec);
    want.callback = &CSonvoxDevice::Fill;
    want.userdata = device;
    SDL_AudioSpec have{};
    device->m_id = SonvoxOpenOutput(want, &have);
    if (device->m_id == 0) {
        delete device;
        *result = SONVOX_NO_DEVICE;
        return nullptr;
    }
    device->m_report.reserve(64);
    SDL_PauseAudioDevice(device->m_id, 0);
    *result = SONVOX_OK;
    return device;
}

CSonvoxDevice::~CSonvoxDevice()
{
    Reset();
    SonvoxCloseOutput(m_id);  // joins SDL's audio thread: no Fill after this
    Reset();                  // anything a last Fill moved
}

void CSonvoxDevice::Write(WAVE_HEADER* copy)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(copy);
}

int CSonvoxDevice::Pause()
{
    SDL_PauseAudioDevice(m_id, 1);
    return SONVOX_OK;
}

int CSonvoxDevice::Restart()
{
    SDL_PauseAudioDevice(m_id, 0);
    return SONVOX_OK;
}

void CSonvoxDevice::Reset()
{
    std::vector<WAVE_HEADER*> back;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        back.swap(m_played);
        back.insert(back.end(), m_queue.begin(), m_queue.end());
        m_queue.clear();
        m_headOffset = 0;
    }
    for (WAVE_HEADER* copy : back)
        m_done(copy);
}

void SDLCALL CSonvoxDevice::Fill(void* self, Uint8* stream, int length)
{
    static_cast<CSonvoxDevice*>(self)->FillLocked(stream, length);
}

void CSonvoxDevice::FillLocked(Uint8* stream, int length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // What was handed over in the previous period has been heard by now.
    m_report.swap(m_played);
    m_played.clear();
    uint32_t room = static_cast<uint32_t>(length);
    uint32_t copied = 0;
    while (!m_queue.empty()) {
        WAVE_HEADER* head = m_queue.front();
        uint32_t left = head->bufferLength - m_headOffset;
        uint32_t take = left < room ? left : room;
        std::memcpy(stream + copied, head->data + m_headOffset, take);
        copied += take;
        room -= take;
        if (take < left) {
            m_headOffset += take;
            break;
        }
        m_played.push_back(head);
        m_queue.pop_front();
        m_headOffset = 0;
    }
    std::memset(stream + copied, m_silence, room);
    // The volume scales SDL's copy only: the queued buffers stay as written.
    if (m_volume)
        SonvoxScaleSamples(stream, copied, m_bits, m_volume->load(std::memory_order_relaxed));
    m_position.fetch_add(copied);
    for (WAVE_HEADER* copy : m_report)
        m_done(copy);
    m_report.clear();
}
