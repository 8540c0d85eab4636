// CWavOutput: writes what the audio player would play as mono PCM WAV for
// the headless tool; a new numbered file (OUT-2.wav, ...) starts whenever
// the output format changes, when the player reopens its device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/audio/audio_decode_path.h"

class CWavOutput {
public:
    explicit CWavOutput(std::string path) : m_path(std::move(path)) {}
    ~CWavOutput() { Finish(); }

    // One decoded run; block counts the runs for the format-change notice.
    void Add(CAudioDecodePath& decoder, const AUDIO_PCM& pcm, uint64_t block);
    // Closes the open file; false when anything could not be written.
    bool Finish();
    int Files() const { return m_files; }

private:
    bool OpenFile(const std::string& path, uint32_t rate, uint32_t bits);
    bool WriteHeader();
    bool CloseFile();

    std::string m_path;
    std::FILE* m_file = nullptr;
    uint32_t m_rate = 0, m_bits = 0, m_bytes = 0;
    uint32_t m_deviceRate = 8000, m_deviceBits = 16;  // as the player opens at start
    int m_files = 0;
    bool m_failed = false;
};
