// MD5 of a buffer as lowercase hex, by libavutil: an outside reference for
// the headless tool's picture hashes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/md5.h>
}

inline std::string Md5Hex(const uint8_t* data, size_t size)
{
    uint8_t d[16];
    av_md5_sum(d, data, static_cast<int>(size));
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

inline std::string Md5Hex(const std::vector<uint8_t>& bytes) { return Md5Hex(bytes.data(), bytes.size()); }
