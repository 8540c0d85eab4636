// Bit writer of the JPEG encoder: end padding and the one-pass byte stuffing.
#include "app/still/jpeg_bitwriter.h"

#include <cstring>

void CJpegBitWriter::Finish()
{
    const int pad = (8 - (m_count & 7)) & 7;
    if (pad != 0) {
        m_acc = (m_acc << pad) | ((1u << pad) - 1);
        m_count += pad;
    }
    while (m_count >= 8 && !m_overflow) {
        m_count -= 8;
        if (m_pos < m_limit)
            *m_pos++ = static_cast<uint8_t>(m_acc >> m_count);
        else
            m_overflow = true;
    }
}

uint8_t* CJpegBitWriter::Stuff()
{
    if (m_overflow)
        return nullptr;
    const size_t n = static_cast<size_t>(m_pos - m_begin);
    size_t ff = 0;
    size_t i = 0;
    // Count eight bytes at a time: a byte is FF when its complement is zero,
    // and a zero byte is one whose top bit stays clear after adding 7F to
    // its low seven bits and or-ing in the byte.
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, m_begin + i, 8);
        const uint64_t x = ~w;
        const uint64_t t = ((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x;
        ff += static_cast<size_t>((((~t & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < n; ++i)
        ff += m_begin[i] == 0xFF;
    if (ff > static_cast<size_t>(m_limit - m_pos))
        return nullptr;
    // Move the data up from the end, inserting the zeros.
    uint8_t* src = m_pos;
    uint8_t* dst = m_pos + ff;
    uint8_t* const end = dst;
    while (dst != src) {
        const uint8_t b = *--src;
        if (b == 0xFF)
            *--dst = 0;
        *--dst = b;
    }
    m_pos = end;
    return end;
}
