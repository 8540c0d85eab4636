// Who a file is, for caches keyed on it: a file that changed since a
// result was cached must not match that result.
#pragma once

#include <cstdint>
#include <string>

struct FILE_IDENTITY {
    uint64_t size = 0;
    int64_t mtimeNs = 0;    // modification time, ns since the epoch
    uint64_t inode = 0;
    uint64_t device = 0;
    std::string edgeSha256;  // lowercase hex SHA-256 of the first and last MiB
};

// Reads the identity of the file at path; false (and error set) when it
// cannot be read.
bool ReadFileIdentity(const std::string& path, FILE_IDENTITY* out, std::string* error);

// Same size, time, inode and edge hash. The device is left out: the same
// media mounted again may get another device number.
bool SameFile(const FILE_IDENTITY& a, const FILE_IDENTITY& b);

// One line of text for a cache key, and back; false when text is not one.
std::string FileIdentityText(const FILE_IDENTITY& id);
bool ParseFileIdentity(const std::string& text, FILE_IDENTITY* out);
