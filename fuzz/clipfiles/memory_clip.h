// The fuzz input as a clip file for the readers, which open a path: a memory
// file (no disk traffic), written over the last input and cut to size.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The path of a file holding the input, "" when it cannot be written.
inline std::string MemoryClip(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("clip", 0);
    static const std::string path = fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || pwrite(fd, data, size, 0) != ssize_t(size) || ftruncate(fd, off_t(size)) != 0)
        return std::string();
    return path;
}
