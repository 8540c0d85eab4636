// Fuzzes the audio player's decode path with every coding: the first bytes
// pick the coding, the descriptor's bits and rate, trimming and the payload
// split; the rest is payload. Checks the reported size stays in the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/audio/audio_decode_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kCodecs[] = {2, 4, 5, 9, 12, 13, 14, 17, 0, 6, 10};
    static CAudioDecodePath path;  // state runs on across inputs, as in the player
    if (size < 4)
        return 0;
    const int codec = kCodecs[data[0] % (sizeof(kCodecs) / sizeof(kCodecs[0]))];
    const AudioFormat format{{0, static_cast<uint32_t>(data[1] % 20), 8000u * (1 + data[2] % 4), 0}};
    const int trim = data[3] & 1;
    const bool timed = (data[3] & 2) == 0;
    data += 4;
    size -= 4;
    // Two payloads, so that carried bits and the unit phase are exercised.
    const size_t split = size / 3;
    const size_t parts[2][2] = {{0, split}, {split, size - split}};
    for (const auto& p : parts) {
        AUDIO_PCM pcm{};
        if (path.Decode(static_cast<uint32_t>(p[1]), data + p[0], codec, &format, trim, timed, &pcm)) {
            if (pcm.bytes > CAudioDecodePath::kBufferSize)
                std::abort();
        }
    }
    return 0;
}
