// CAudioPlayerSink.
#include "app/audio/audio_player_sink.h"

namespace {

AudioFormat Words(const AUDIO_FORMAT_WORDS& f)
{
    AudioFormat a{};
    for (int i = 0; i < 4; ++i)
        a.words[i] = f.word[i];
    return a;
}

}  // namespace

int CAudioPlayerSink::PlayTimedFrame(uint32_t length, const uint8_t* payload, int codec,
                                     const TIME_STAMP& stamp, const AUDIO_FORMAT_WORDS& format,
                                     int trimPcmUnits)
{
    const AudioFormat f = Words(format);
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_player.PlayTimedFrame(length, payload, codec, AUDIO_INTERVAL{stamp.low, stamp.high},
                                   &f, trimPcmUnits);
}

int CAudioPlayerSink::PlayFrame(uint32_t length, const uint8_t* payload, int codec,
                                const AUDIO_FORMAT_WORDS& format, int trimPcmUnits)
{
    const AudioFormat f = Words(format);
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_player.PlayFrame(length, payload, codec, &f, trimPcmUnits);
}

uint32_t CAudioPlayerSink::QueuedBuffers()
{
    const int32_t n = m_player.QueuedBuffers.load();
    return n > 0 ? uint32_t(n) : 0;
}

TIME_STAMP CAudioPlayerSink::PlayingStamp()
{
    uint32_t pair[2] = {0, 0};
    m_player.GetInterval(pair);
    return TIME_STAMP{pair[0], pair[1]};
}

void CAudioPlayerSink::Pause()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_player.waveOutPause();
}

void CAudioPlayerSink::Restart()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_player.waveOutRestart();
}

void CAudioPlayerSink::ResetOutput(uint32_t rate, uint32_t bits, bool resetDecoders)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_player.ResetOutput(rate, bits, resetDecoders);
}
