// Writes 32-bit B, G, R, A pixels as a 24-bit BMP file (rows bottom-up).
#pragma once

#include <cstdint>
#include <string>

bool WriteBmp24(const std::string& path, const uint8_t* bgra, int width, int height);
// Writes packed B, G, R pixels (top row first) as a 24-bit BMP file.
bool WriteBmpFromBgr24(const std::string& path, const uint8_t* bgr, int width, int height);
