// CWavOutput: the WAV header is written first and patched on close.
#include "app/cli/wav_output.h"

#include <cstring>

namespace {

void Put32(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24; }
void Put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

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

void CWavOutput::Add(CAudioDecodePath& decoder, const AUDIO_PCM& pcm, uint64_t block)
{
    if (m_file == nullptr || pcm.rate != m_deviceRate || pcm.bits != m_deviceBits) {
        if (pcm.rate != m_deviceRate || pcm.bits != m_deviceBits)
            decoder.ResetDecoders();  // the player reopens its device here
        if (m_file != nullptr) {
            std::fprintf(stderr, "quorvex-cli: audio format changes to %u Hz, %u bits at block %llu\n",
                         pcm.rate, pcm.bits, (unsigned long long)block);
            m_failed |= !CloseFile();
        }
        m_deviceRate = pcm.rate;
        m_deviceBits = pcm.bits;
        ++m_files;
        const bool opened = (pcm.bits == 8 || pcm.bits == 16) && pcm.rate > 0 &&
                            OpenFile(NumberedPath(m_path, m_files), pcm.rate, pcm.bits);
        m_failed |= !opened;
    }
    if (m_file != nullptr) {
        m_bytes += pcm.bytes;
        m_failed |= pcm.bytes != 0 && std::fwrite(pcm.data, 1, pcm.bytes, m_file) != pcm.bytes;
    }
}

bool CWavOutput::Finish()
{
    m_failed |= !CloseFile();
    return !m_failed;
}

bool CWavOutput::OpenFile(const std::string& path, uint32_t rate, uint32_t bits)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr)
        return false;
    m_rate = rate;
    m_bits = bits;
    m_bytes = 0;
    return WriteHeader();
}

bool CWavOutput::CloseFile()
{
    if (m_file == nullptr)
        return true;
    bool ok = (m_bytes % 2 == 0 || std::fputc(0, m_file) != EOF) && std::fseek(m_file, 0, SEEK_SET) == 0 &&
              WriteHeader();
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    return ok;
}

bool CWavOutput::WriteHeader()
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
