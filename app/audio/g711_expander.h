// G.711 A-law and µ-law expansion to 16-bit linear PCM through two
// 256-entry tables built once on first use.
#pragma once

#include <cstdint>

class G711Expander {
public:
    enum Law : int { ALaw = 0, MuLaw = 1 };
    // Builds the tables if they do not exist yet (thread-safe).
    static void EnsureTables();
    // Returns bytes written (2 x length).
    static int Expand(int law, int16_t* samples, const uint8_t* payload, uint32_t length);
    static int16_t Sample(int law, uint8_t code);
};
