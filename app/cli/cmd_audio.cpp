// quorvex-cli audio: decodes every audio block of an export clip through the
// audio player's decode path, choosing codings as export playback does, and
// writes what the player would play as WAV; a new numbered file starts
// whenever the output format changes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/audio/audio_decode_path.h"
#include "app/cli/clip_walk.h"
#include "app/cli/commands.h"
#include "app/clipfiles/codec_id.h"

namespace {

// A mono PCM WAV file; the sizes in the header are patched on Close.
class WavFile {
public:
    bool Open(const std::string& path, uint32_t rate, uint32_t bits)
    {
        m_file = std::fopen(path.c_str(), "wb");
        if (m_file == nullptr)
            return false;
        m_rate = rate;
        m_bits = bits;
        m_bytes = 0;
        return WriteHeader();
    }
    bool Write(const uint8_t* data, uint32_t n)
    {
        m_bytes += n;
        return n == 0 || std::fwrite(data, 1, n, m_file) == n;
    }
    bool Close()
    {
        if (m_file == nullptr)
            return true;
        bool ok = (m_bytes % 2 == 0 || std::fputc(0, m_file) != EOF) && std::fseek(m_file, 0, SEEK_SET) == 0 &&
                  WriteHeader();
        ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
        return ok;
    }

private:
    void Put32(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24; }
    void Put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
    bool WriteHeader()
    {
        uint8_t h[44];
        const uint32_t align = m_bits / 8;
        std::memcpy(h, "RIFF", 4);
        Put32(h + 4, 36 + m_bytes + (m_bytes & 1));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        Put16(h + 20, 1);
        Put16(h + 22, 1);
        Put32(h + 24, m_rate);
        Put32(h + 28, m_rate * align);
        Put16(h + 32, align);
        Put16(h + 34, m_bits);
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, m_bytes);
        return std::fwrite(h, 1, 44, m_file) == 44;
    }

    std::FILE* m_file = nullptr;
    uint32_t m_rate = 0, m_bits = 0, m_bytes = 0;
};

std::string NumberedPath(const std::string& path, int number)
{
    if (number == 1)
        return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t at = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? path.size() : dot;
    return path.substr(0, at) + "-" + std::to_string(number) + path.substr(at);
}

}  // namespace

int RunAudio(int argc, char** argv)
{
    std::string clip, out;
    bool bad = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (clip.empty())
            clip = argv[i];
        else
            bad = true;
    }
    if (clip.empty() || out.empty() || bad) {
        std::fprintf(stderr, "usage: quorvex-cli audio CLIP --out FILE.wav\n");
        return 2;
    }

    CAudioDecodePath path;
    WavFile wav;
    bool wavOpen = false, writeFailed = false;
    int files = 0;
    uint64_t blocks = 0, played = 0;
    uint32_t deviceRate = 8000, deviceBits = 16;  // as the player opens at start
    std::vector<uint8_t> payload;
    CClipWalker walker;
    const bool complete = walker.Run(
        clip, {},
        [&](const FRAME_RECORD& r) {
            ++blocks;
            int codec = r.family;
            AudioFormat format{};
            // Family 2 stores audio in reversed 32-bit words; pad to whole words.
            payload.assign(r.payload, r.payload + r.payloadLength);
            if (r.family == 2) {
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
            AUDIO_PCM pcm{};
            if (!path.Decode(r.payloadLength, payload.data(), codec, &format, 1, true, &pcm))
                return;
            ++played;
            if (!wavOpen || pcm.rate != deviceRate || pcm.bits != deviceBits) {
                if (pcm.rate != deviceRate || pcm.bits != deviceBits)
                    path.ResetDecoders();  // the player reopens its device here
                if (wavOpen) {
                    std::fprintf(stderr, "quorvex-cli: audio format changes to %u Hz, %u bits at block %llu\n",
                                 pcm.rate, pcm.bits, (unsigned long long)blocks);
                    writeFailed |= !wav.Close();
                }
                deviceRate = pcm.rate;
                deviceBits = pcm.bits;
                ++files;
                wavOpen = (pcm.bits == 8 || pcm.bits == 16) && pcm.rate > 0 &&
                          wav.Open(NumberedPath(out, files), pcm.rate, pcm.bits);
                writeFailed |= !wavOpen;
            }
            if (wavOpen)
                writeFailed |= !wav.Write(pcm.data, pcm.bytes);
        });
    if (wavOpen)
        writeFailed |= !wav.Close();

    if (!complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", clip.c_str(),
                     walker.Opened() ? walker.Error().c_str() : ("invalid clip: " + walker.Error()).c_str());
        return 2;
    }
    if (writeFailed) {
        std::fprintf(stderr, "quorvex-cli: %s: could not write the sound\n", out.c_str());
        return 2;
    }
    if (played == 0) {
        std::fprintf(stderr, "quorvex-cli: %s: no playable audio in %llu audio blocks\n", clip.c_str(),
                     (unsigned long long)blocks);
        return 1;
    }
    std::fprintf(stderr, "quorvex-cli: %s: %llu of %llu audio blocks written to %d file(s)\n", clip.c_str(),
                 (unsigned long long)played, (unsigned long long)blocks, files);
    return 0;
}
