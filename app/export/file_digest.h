// SHA-256 and MD5 of a whole file, read in blocks.
#pragma once

#include <atomic>
#include <string>

struct FILE_DIGESTS {
    std::string sha256;  // lowercase hex
    std::string md5;
};

// False (and error set) when the file cannot be read or cancel is raised.
bool DigestFile(const std::string& path, FILE_DIGESTS* out, std::string* error,
                const std::atomic<bool>* cancel = nullptr);
