// 24-bit BMP files for the headless tool's picture output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes 32-bit B, G, R, A pixels as a 24-bit BMP file (rows bottom-up).
bool WriteBmp24(const std::string& path, const uint8_t* bgra, int width, int height);
// The BMP file image of packed B, G, R pixels (top row first) into *file
// (whose storage is reused); false, and the file empty, for a size of zero.
bool BmpFromBgr24(const uint8_t* bgr, int width, int height, std::string* file);
// Writes bytes as a whole file; false when anything could not be written.
bool WriteFileBytes(const std::string& path, const uint8_t* data, size_t size);
