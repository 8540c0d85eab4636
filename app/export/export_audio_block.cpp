// Export-clip audio blocks through the player's decode path.
#include "app/export/export_audio_block.h"

#include <utility>

#include "app/clipfiles/codec_id.h"

// The family number is the coding unless the header's codec name maps to an id above zero; only
// then are the header's bits and rate filled in, otherwise format stays zeroed.
bool DecodeExportAudioBlock(CAudioDecodePath& path, const FRAME_RECORD& r, std::vector<uint8_t>& payload,
                            AUDIO_PCM* pcm)
{
    int codec = r.family;
    AudioFormat format{};
    // Family 2 stores audio in reversed 32-bit words; pad to whole words.
    payload.assign(r.payload, r.payload + r.payloadLength);
    if (r.family == 2) {
        // Rounds up to a multiple of 4, e.g. 10 bytes become 12, so the swap loop never reads past
        // the end.
        payload.resize((payload.size() + 3) & ~size_t(3), 0);
        for (size_t i = 0; i < payload.size(); i += 4) {
            std::swap(payload[i], payload[i + 3]);
            std::swap(payload[i + 1], payload[i + 2]);
        }
    }
    const int named = CodecIdFromName(r.header.codecName);
    if (named > 0) {
        codec = named;
        format.words[1] = r.header.AudioBits();
        format.words[2] = r.header.AudioRate();
    }
    *pcm = AUDIO_PCM{};
    return path.Decode(r.payloadLength, payload.data(), codec, &format, 1, true, pcm) != 0;
}
