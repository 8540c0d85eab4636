// Bit writer of the JPEG encoder: the state the block coder appends codes to
// (most significant bit first, 32 bits at a time, never past the limit: it
// latches an overflow instead), the 1-bit padding at the end and the one-pass
// stuffing of the finished data's FF bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct CJpegBitWriter {
    CJpegBitWriter(uint8_t* begin, uint8_t* limit) : m_begin(begin), m_pos(begin), m_limit(limit) {}

    // Pads with 1 bits to a byte boundary and writes the bits still held.
    void Finish();

    // Inserts a 00 after every FF written so far; returns the end of the
    // stuffed data, or nullptr when it would pass the limit.
    uint8_t* Stuff();

    bool Overflowed() const { return m_overflow; }

    // Open to the block coder, which works on a copy in locals.
    uint8_t* m_begin;
    uint8_t* m_pos;
    uint8_t* m_limit;
    uint64_t m_acc = 0;  // the low m_count bits are pending, m_count < 32
    int m_count = 0;
    bool m_overflow = false;
};
