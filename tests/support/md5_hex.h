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

inline std::string Md5Hex(const std::vector<uint8_t>& bytes)
{
    uint8_t d[16];
    av_md5_sum(d, bytes.data(), static_cast<int>(bytes.size()));
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}
