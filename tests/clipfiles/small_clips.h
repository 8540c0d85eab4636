// Small hand-made export clips for reader tests: payloads are plain bytes,
// records are written one by one with CExportWriter.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/clipwriter/export_writer.h"

// A temporary file removed when the object goes.
class TempPath {
public:
    explicit TempPath(const std::string& suffix = ".exp")
    {
        char name[] = "/tmp/qvtestXXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_base = name;
        m_path = m_base + suffix;
    }
    ~TempPath()
    {
        std::remove(m_path.c_str());
        std::remove(m_base.c_str());
    }
    const std::string& str() const { return m_path; }

private:
    std::string m_base, m_path;
};

inline std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

inline EXPORT_RECORD VideoRecord(uint8_t kind, uint32_t tick, uint32_t w = 704, uint32_t h = 576)
{
    EXPORT_RECORD r;
    r.type = 1;
    r.kind = kind;
    r.tickLow = tick;
    r.width = w;
    r.height = h;
    return r;
}

inline EXPORT_RECORD AudioRecord(uint32_t tick)
{
    EXPORT_RECORD r;
    r.type = 2;
    r.tickLow = tick;
    return r;
}

inline void WriteRawFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

inline std::vector<uint8_t> ReadRawFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// Inverts one byte of a file.
inline void FlipFileByte(const std::string& path, uint64_t offset)
{
    auto bytes = ReadRawFile(path);
    if (offset < bytes.size()) {
        bytes[offset] ^= 0xFF;
        WriteRawFile(path, bytes);
    }
}
