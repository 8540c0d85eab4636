// CAudioPlayer on SDL's dummy driver and its decode path: codec table,
// format reopen with decoder reset, the reset that keeps an open device, PCM unit trimming across payloads,
// G.726 rate memory and the buffer limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/audio/audio_decode_path.h"
#include "app/audio/audio_player.h"
#include "tests/support/wait_for.h"

namespace {

AudioFormat Format(uint32_t bits, uint32_t rate)
{
    return AudioFormat{{0, bits, rate, 0}};
}

std::vector<int16_t> Samples(const AUDIO_PCM& pcm)
{
    const int16_t* s = reinterpret_cast<const int16_t*>(pcm.data);
    return {s, s + pcm.bytes / 2};
}

TEST(AudioDecodePath, PcmUnitTrimmingRunsAcrossPayloads)
{
    CAudioDecodePath path;
    const AudioFormat f = Format(16, 8000);
    std::vector<uint8_t> payload(1250);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i % 251);
    AUDIO_PCM pcm{};
    ASSERT_EQ(path.Decode(1250, payload.data(), AUDIO_CODEC_PCM, &f, 1, true, &pcm), 1);
    ASSERT_EQ(pcm.bytes, 1248u);  // bytes 625 and 1250 (from 1) dropped
    std::vector<uint8_t> expected(payload.begin(), payload.begin() + 624);
    expected.insert(expected.end(), payload.begin() + 625, payload.begin() + 1249);
    EXPECT_EQ(std::vector<uint8_t>(pcm.data, pcm.data + pcm.bytes), expected);
    ASSERT_EQ(path.Decode(10, payload.data(), AUDIO_CODEC_PCM, &f, 1, true, &pcm), 1);
    EXPECT_EQ(pcm.bytes, 10u);
    EXPECT_EQ(path.PcmUnitPhase(), 10u);
    // Without trimming the bytes pass unchanged and the phase stays.
    ASSERT_EQ(path.Decode(700, payload.data(), AUDIO_CODEC_PCM, &f, 0, true, &pcm), 1);
    EXPECT_EQ(pcm.bytes, 700u);
    EXPECT_EQ(path.PcmUnitPhase(), 10u);
}

TEST(AudioDecodePath, CodecTableAndLimits)
{
    struct Case {
        int codec;
        bool timed;
        uint32_t length;
        int result;
        uint32_t bytes;
    };
    const Case cases[] = {
        {AUDIO_CODEC_ADPCM8, false, 100, 1, 200},   {AUDIO_CODEC_ADPCM8, true, 16000, 1, 32000},
        {AUDIO_CODEC_ADPCM8, true, 16001, 0, 0},    {AUDIO_CODEC_IMA16, false, 40, 1, 100},
        {AUDIO_CODEC_IMA16, true, 10240, 1, 32000}, {AUDIO_CODEC_IMA16, true, 10256, 0, 0},
        {AUDIO_CODEC_G726_32, false, 8000, 1, 32000}, {AUDIO_CODEC_G726_32, true, 8001, 0, 0},
        {AUDIO_CODEC_PCMU, true, 16000, 1, 32000},  {AUDIO_CODEC_PCMA, true, 16001, 0, 0},
        {AUDIO_CODEC_PCMU, false, 10, 0, 0},        {AUDIO_CODEC_IMA204, true, 39 * 204, 1, 39 * 802},
        {AUDIO_CODEC_IMA204, true, 40 * 204, 0, 0}, {AUDIO_CODEC_IMA204, false, 204, 0, 0},
        {AUDIO_CODEC_PCM, true, 32000, 1, 31949},   {AUDIO_CODEC_PCM, true, 32001, 0, 0},
        {AUDIO_CODEC_G726, false, 10, 0, 0},        {6, true, 10, 0, 0},
        {10, true, 10, 0, 0},                       {15, true, 10, 0, 0},
        {AUDIO_CODEC_ADPCM8, true, 0, 1, 0},
    };
    std::vector<uint8_t> payload(40000, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << " length " << c.length);
        CAudioDecodePath path;
        const AudioFormat f = Format(16, 16000);
        AUDIO_PCM pcm{};
        ASSERT_EQ(path.Decode(c.length, payload.data(), c.codec, &f, 1, c.timed, &pcm), c.result);
        if (c.result) {
            EXPECT_EQ(pcm.bytes, c.bytes);
        }
    }
    // G.726 at 16 kbit/s: 4000 bytes fit, 4001 do not.
    CAudioDecodePath path;
    const AudioFormat two = Format(2, 8000);
    AUDIO_PCM pcm{};
    EXPECT_EQ(path.Decode(4000, payload.data(), AUDIO_CODEC_G726, &two, 1, true, &pcm), 1);
    EXPECT_EQ(pcm.bytes, 32000u);
    EXPECT_EQ(path.Decode(4001, payload.data(), AUDIO_CODEC_G726, &two, 1, true, &pcm), 0);
}

TEST(AudioDecodePath, G726IsConfiguredOncePerRun)
{
    const std::vector<uint8_t> a = {0xB7};  // 24 kbit/s: two code words, 2 bits carried
    const std::vector<uint8_t> b = {0x4C, 0x93, 0x2E};
    const AudioFormat three = Format(3, 8000);
    auto decode = [&](CAudioDecodePath& p, const std::vector<uint8_t>& bytes) {
        AUDIO_PCM pcm{};
        EXPECT_EQ(p.Decode(static_cast<uint32_t>(bytes.size()), bytes.data(), AUDIO_CODEC_G726, &three, 1, true, &pcm), 1);
        return Samples(pcm);
    };
    G726MultiDecoder reference;
    reference.Configure(24000);
    std::vector<int16_t> whole(16);
    std::vector<uint8_t> ab = {0xB7, 0x4C, 0x93, 0x2E};
    whole.resize(reference.Decode(whole.data(), ab.data(), 4) / 2);

    CAudioDecodePath path;
    std::vector<int16_t> got = decode(path, a);
    EXPECT_EQ(path.CurrentG726Rate(), 24000u);
    std::vector<int16_t> rest = decode(path, b);  // same rate: carry kept
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, whole);

    // A G.711 payload in between makes the next one start afresh.
    CAudioDecodePath again;
    decode(again, a);
    AUDIO_PCM pcm{};
    ASSERT_EQ(again.Decode(3, b.data(), AUDIO_CODEC_PCMU, nullptr, 1, true, &pcm), 1);
    EXPECT_EQ(again.CurrentG726Rate(), 0u);
    G726MultiDecoder fresh;
    fresh.Configure(24000);
    std::vector<int16_t> expected(16);
    expected.resize(fresh.Decode(expected.data(), b.data(), 3) / 2);
    EXPECT_EQ(decode(again, b), expected);

    // Unusable bits per sample and empty payloads are dropped.
    const AudioFormat six = Format(6, 8000);
    EXPECT_EQ(again.Decode(3, b.data(), AUDIO_CODEC_G726, &six, 1, true, &pcm), 0);
    EXPECT_EQ(again.CurrentG726Rate(), 0u);
    EXPECT_EQ(again.Decode(0, b.data(), AUDIO_CODEC_G726, &three, 1, true, &pcm), 0);
}

class AudioPlayerDummy : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(AudioPlayerDummy, FormatChangeReopensAndResetsDecoders)
{
    CAudioPlayer player;
    ASSERT_EQ(player.DeviceOpen(), 1);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->samplesPerSec, 8000u);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->bitsPerSample, 16u);
    player.waveOutPause();

    const std::vector<uint8_t> g726 = {0x35, 0x9B, 0xE2, 0x71};
    const AudioFormat f8k = Format(16, 8000);
    EXPECT_EQ(player.PlayTimedFrame(4, g726.data(), AUDIO_CODEC_G726_32, {1, 0}, &f8k, 1), 1);
    const AudioFormat three = Format(3, 8000);
    EXPECT_EQ(player.PlayTimedFrame(4, g726.data(), AUDIO_CODEC_G726, {2, 0}, &three, 1), 1);
    EXPECT_EQ(player.DecodePath().CurrentG726Rate(), 24000u);
    EXPECT_EQ(player.QueuedBuffers.load(), 2);

    std::vector<uint8_t> pcm(200, 0x80);
    const AudioFormat f16k8 = Format(8, 16000);
    EXPECT_EQ(player.PlayTimedFrame(200, pcm.data(), AUDIO_CODEC_PCM, {3, 0}, &f16k8, 1), 1);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->samplesPerSec, 16000u);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->bitsPerSample, 8u);
    EXPECT_EQ(player.DecodePath().CurrentG726Rate(), 0u);
    EXPECT_EQ(player.QueuedBuffers.load(), 1);  // the reopen returned the others
    uint32_t pair[2];
    player.GetInterval(pair);
    EXPECT_EQ(pair[0], 3u);

    // The 32 kbit/s state was reset: the same payload decodes as from new.
    CAudioDecodePath fresh;
    AUDIO_PCM expected{};
    ASSERT_EQ(fresh.Decode(4, g726.data(), AUDIO_CODEC_G726_32, nullptr, 1, true, &expected), 1);
    std::vector<int16_t> first = Samples(expected);
    EXPECT_EQ(player.PlayTimedFrame(4, g726.data(), AUDIO_CODEC_G726_32, {4, 0}, &f8k, 1), 1);
    CAudioDecodePath twice;
    twice.Decode(4, g726.data(), AUDIO_CODEC_G726_32, nullptr, 1, true, &expected);
    twice.ResetDecoders();
    twice.Decode(4, g726.data(), AUDIO_CODEC_G726_32, nullptr, 1, true, &expected);
    EXPECT_EQ(Samples(expected), first);
}

TEST_F(AudioPlayerDummy, ResetKeepsADeviceOfTheSameFormat)
{
    CAudioPlayer player;
    player.waveOutPause();
    std::vector<uint8_t> pcm(1600, 0);  // 100 ms at 8000 Hz, 16 bits
    const AudioFormat f = Format(16, 8000);
    for (uint32_t i = 1; i <= 3; ++i)
        ASSERT_EQ(player.PlayTimedFrame(1600, pcm.data(), AUDIO_CODEC_PCM, {i, 0}, &f, 0), 1);
    EXPECT_EQ(player.QueuedBuffers.load(), 3);

    // Emptied at once, and playing again as a reopened device would be.
    player.ResetOutput(8000, 16, true);
    EXPECT_EQ(player.QueuedBuffers.load(), 0);
    uint32_t pair[2];
    player.GetInterval(pair);
    EXPECT_EQ(pair[0], 0u);
    ASSERT_EQ(player.PlayTimedFrame(1600, pcm.data(), AUDIO_CODEC_PCM, {7, 0}, &f, 0), 1);
    player.GetInterval(pair);
    EXPECT_EQ(pair[0], 7u);
    EXPECT_TRUE(WaitFor([&] { return player.QueuedBuffers.load() == 0; }));

    // Other formats still reopen.
    player.ResetOutput(16000, 8, true);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->samplesPerSec, 16000u);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->bitsPerSample, 8u);
    player.ResetOutput(8000, 16, false);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->samplesPerSec, 8000u);
    EXPECT_EQ(player.GetWaveFormatInfoPtr()->bitsPerSample, 16u);
    EXPECT_EQ(player.DeviceOpen(), 1);
}

TEST_F(AudioPlayerDummy, RefusalsAndFailedOpens)
{
    CAudioPlayer player;
    player.waveOutPause();
    std::vector<uint8_t> payload(64, 0x11);
    const AudioFormat f = Format(4, 8000);
    EXPECT_EQ(player.PlayFrame(64, payload.data(), AUDIO_CODEC_G726, &f, 1), 0);
    EXPECT_EQ(player.PlayFrame(64, payload.data(), AUDIO_CODEC_PCMU, &f, 1), 0);
    EXPECT_EQ(player.PlayTimedFrame(64, payload.data(), 7, {1, 1}, &f, 1), 0);
    EXPECT_EQ(player.QueuedBuffers.load(), 0);
    // An empty payload still reaches the library as an empty buffer.
    EXPECT_EQ(player.PlayFrame(0, payload.data(), AUDIO_CODEC_ADPCM8, &f, 1), 1);
    EXPECT_EQ(player.QueuedBuffers.load(), 1);

    // A format the device cannot open: no sound until a later open works.
    const AudioFormat odd = Format(12, 8000);
    EXPECT_EQ(player.PlayFrame(64, payload.data(), AUDIO_CODEC_PCM, &odd, 0), 0);
    EXPECT_EQ(player.DeviceOpen(), 0);
    EXPECT_EQ(player.PlayFrame(16, payload.data(), AUDIO_CODEC_IMA16, &f, 0), 1);
    EXPECT_EQ(player.DeviceOpen(), 1);
}

}  // namespace
