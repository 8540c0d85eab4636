// Bit writer of the JPEG encoder: appends codes most significant bit first,
// never writes past its limit (it latches an overflow instead), pads the last
// byte with 1 bits and stuffs the FF bytes of the finished data in one pass.
#pragma once

#include <cstddef>
#include <cstdint>

class CJpegBitWriter {
public:
    CJpegBitWriter(uint8_t* begin, uint8_t* limit) : m_begin(begin), m_pos(begin), m_limit(limit) {}

    // Appends the n low bits of bits (n <= 32, bits above n must be 0).
    void Put(uint32_t bits, int n)
    {
        m_acc = (m_acc << n) | bits;
        m_count += n;
        if (m_count >= 32)
            Flush32();
    }

    // Pads with 1 bits to a byte boundary and writes what is left.
    void Finish();

    // Inserts a 00 after every FF written so far; returns the end of the
    // stuffed data, or nullptr when it would pass the limit.
    uint8_t* Stuff();

    bool Overflowed() const { return m_overflow; }
    uint8_t* Position() const { return m_pos; }

private:
    void Flush32()
    {
        m_count -= 32;
        const uint32_t word = static_cast<uint32_t>(m_acc >> m_count);
        if (m_limit - m_pos >= 4) {
            m_pos[0] = static_cast<uint8_t>(word >> 24);
            m_pos[1] = static_cast<uint8_t>(word >> 16);
            m_pos[2] = static_cast<uint8_t>(word >> 8);
            m_pos[3] = static_cast<uint8_t>(word);
            m_pos += 4;
        } else {
            m_overflow = true;
        }
    }

    uint8_t* m_begin;
    uint8_t* m_pos;
    uint8_t* m_limit;
    uint64_t m_acc = 0;
    int m_count = 0;
    bool m_overflow = false;
};
