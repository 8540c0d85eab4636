// CAudioPlayer: decode, format check and write for each audio payload.
#include "app/audio/audio_player.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kSettle{100};

void Wait100Ms()
{
    std::this_thread::sleep_for(kSettle);
}

}  // namespace

CAudioPlayer::CAudioPlayer() : m_deviceOpen(0)
{
    ResetOutput(8000, 16, true);
}

CAudioPlayer::~CAudioPlayer()
{
    WaveOutClose();
    Wait100Ms();
}

int CAudioPlayer::PlayFrame(uint32_t length, const uint8_t* payload, int codec, const AudioFormat* format,
                            int trimPcmUnits)
{
    return Play(length, payload, codec, nullptr, format, trimPcmUnits);
}

int CAudioPlayer::PlayTimedFrame(uint32_t length, const uint8_t* payload, int codec, const AUDIO_INTERVAL& interval,
                                 const AudioFormat* format, int trimPcmUnits)
{
    return Play(length, payload, codec, &interval, format, trimPcmUnits);
}

int CAudioPlayer::Play(uint32_t length, const uint8_t* payload, int codec, const AUDIO_INTERVAL* interval,
                       const AudioFormat* format, int trimPcmUnits)
{
    AUDIO_PCM pcm{};
    if (!m_decode.Decode(length, payload, codec, format, trimPcmUnits, interval != nullptr, &pcm))
        return 0;
    WAVE_HEADER header{};
    header.data = const_cast<uint8_t*>(pcm.data);
    header.bufferLength = pcm.bytes;
    header.bytesRecorded = pcm.bytes;
    header.flags = 1;
    header.loops = 0;
    SubmitPcm(&header, pcm.rate, pcm.bits, interval);
    return m_deviceOpen;
}

int CAudioPlayer::SubmitPcm(WAVE_HEADER* header, uint32_t rate, uint32_t bits, const AUDIO_INTERVAL* interval)
{
    const WAVE_FORMAT* current = GetWaveFormatInfoPtr();
    if (current->bitsPerSample != bits || current->samplesPerSec != rate)
        ResetOutput(rate, bits, true);
    // The device gets its first buffer no sooner than 100 ms after it opened.
    std::this_thread::sleep_until(m_settledAt);
    return interval != nullptr ? WaveOutWrite(header, *interval) : WaveOutWrite(header);
}

void CAudioPlayer::ResetOutput(uint32_t rate, uint32_t bits, bool resetDecoders)
{
    const WAVE_FORMAT* current = GetWaveFormatInfoPtr();
    const bool sameFormat = m_deviceOpen == 1 && current->samplesPerSec == rate && current->bitsPerSample == bits;
    waveOutReset();
    if (sameFormat) {
        // An open device of this format, emptied and playing again, is as
        // good as a new one, without the tens of ms a close and open cost,
        // and it needs no time to settle.
        waveOutRestart();
    } else {
        WaveOutClose();
        m_deviceOpen = WaveOutOpen(rate, bits);
        // The caller goes on; the next write waits out the rest of the 100 ms.
        m_settledAt = std::chrono::steady_clock::now() + kSettle;
    }
    QueuedBuffers = 0;
    if (resetDecoders)
        m_decode.ResetDecoders();
}
