// Drops a PPS that repeats the last one libavcodec was given. libavcodec
// parses every PPS into a new zeroed record of about 170 KB, and most
// frames that carry parameter sets carry the same ones again. A repeat is
// dropped only where it cannot change the decode: the same bytes as the last
// PPS sent, no SPS of other bytes sent since (the PPS parse depends on its
// SPS), and in front of the first slice of a frame that has one (a PPS
// between slices, or after the last one, stays).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPpsRepeatFilter {
public:
    // Writes the frame into out (grown as needed) without the dropped PPS
    // units, followed by padding zero bytes; returns the length before them.
    size_t Filter(const uint8_t* data, size_t length, size_t padding, std::vector<uint8_t>& out);
    // After a frame libavcodec may not have read whole: the next PPS is sent.
    void Forget() { m_ppsCurrent = false; }

private:
    std::vector<uint8_t> m_lastSps;
    std::vector<uint8_t> m_lastPps;
    bool m_ppsCurrent = false;
};
