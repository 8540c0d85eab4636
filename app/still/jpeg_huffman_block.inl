// Body of the block coder, shared by the plain build (jpeg_huffman.cpp) and
// the x86 build with BMI2 (x86/jpeg_huffman_bmi2.cpp). Everything here has
// internal linkage, so the two builds never mix at link time.
#pragma once

#include <cstring>

#include "app/still/jpeg_huffman.h"

namespace {

// The writer's state in locals, so that the byte stores cannot alias it.
struct BitState {
    uint64_t acc;
    int count;
    uint8_t* pos;
    uint8_t* limit;
    bool overflow;

    inline void Put(uint32_t bits, int n)
    {
        acc = (acc << n) | bits;
        count += n;
        if (count >= 32) {
            count -= 32;
            const uint32_t word = static_cast<uint32_t>(acc >> count);
            if (limit - pos >= 4) {
                const uint32_t be = __builtin_bswap32(word);
                std::memcpy(pos, &be, 4);
                pos += 4;
            } else {
                overflow = true;
            }
        }
    }
    // packed is a code table entry (length << 16 | code), followed by size
    // extra bits.
    inline void PutCode(uint32_t packed, int size, uint32_t bits)
    {
        Put(((packed & 0xFFFF) << size) | bits, static_cast<int>(packed >> 16) + size);
    }
};

// Bit length of |v|, and in bits the value as T.81 writes it: v, or v - 1
// when negative, cut to that length.
inline int MagnitudeBits(int v, uint32_t* bits)
{
    const int sign = v >> 31;
    const unsigned a = static_cast<unsigned>((v ^ sign) - sign);
    const int size = a == 0 ? 0 : 32 - __builtin_clz(a);
    *bits = static_cast<uint32_t>(v + sign) & ((1u << size) - 1);
    return size;
}

inline void EncodeBlockBody(const int16_t zz[64], uint64_t nonZero, int* dcPredictor,
                            const JPEG_HUFF_CODES& dc, const JPEG_HUFF_CODES& ac, CJpegBitWriter* out)
{
    BitState w{out->m_acc, out->m_count, out->m_pos, out->m_limit, out->m_overflow};
    const int diff = zz[0] - *dcPredictor;
    *dcPredictor = zz[0];
    uint32_t bits;
    int size = MagnitudeBits(diff, &bits);
    w.PutCode(dc.packed[size], size, bits);

    // Step from one non-zero AC coefficient to the next through the mask.
    const int16_t* p = zz + 1;
    uint64_t m = nonZero >> 1;  // bit i: zz[1 + i]
    const uint32_t zrl = ac.packed[0xF0];
    while (m != 0) {
        int run = __builtin_ctzll(m);
        p += run;
        m >>= run;
        m >>= 1;
        while (run >= 16) {
            w.PutCode(zrl, 0, 0);
            run -= 16;
        }
        size = MagnitudeBits(*p++, &bits);
        w.PutCode(ac.packed[(run << 4) | size], size, bits);
    }
    if ((nonZero >> 63) == 0)
        w.PutCode(ac.packed[0], 0, 0);

    out->m_acc = w.acc;
    out->m_count = w.count;
    out->m_pos = w.pos;
    out->m_overflow = w.overflow;
}

}  // namespace
