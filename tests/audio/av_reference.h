// libavcodec as the reference for the audio tests and benchmarks: encodes
// test signals and decodes the same code words with its own decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A reproducible speech-like test signal: tones, a sweep and noise.
std::vector<int16_t> MakeTestSignal(size_t samples, int amplitude, uint32_t seed);

// Encodes mono 16-bit PCM at `rate` with the named encoder; the packets
// are concatenated. Empty on failure.
std::vector<uint8_t> AvEncode(const char* encoder, const std::vector<int16_t>& pcm, int rate, int64_t bitRate);

// Decodes `data` with the named decoder, `packetSize` bytes per packet.
// Empty on failure.
std::vector<int16_t> AvDecode(const char* decoder, const std::vector<uint8_t>& data, int rate,
                              int bitsPerCodedSample, int blockAlign, size_t packetSize);

// A decoder kept open for timing: Decode sends one packet per call.
class AvDecoder {
public:
    AvDecoder(const char* decoder, int rate, int bitsPerCodedSample, int blockAlign);
    ~AvDecoder();
    bool Ok() const { return m_ctx != nullptr; }
    // Returns the number of samples produced.
    size_t Decode(const uint8_t* data, size_t size);

private:
    struct AVCodecContext* m_ctx = nullptr;
    struct AVPacket* m_packet = nullptr;
    struct AVFrame* m_frame = nullptr;
};
