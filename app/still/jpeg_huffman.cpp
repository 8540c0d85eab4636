// Entropy-coding stage of the JPEG encoder: canonical code tables and the
// baseline (T.81 Annex F) coding of one block.
#include "app/still/jpeg_huffman.h"

#include <cstring>

void JpegBuildHuffCodes(const JPEG_HUFF_SPEC& spec, JPEG_HUFF_CODES* codes)
{
    std::memset(codes, 0, sizeof(*codes));
    uint32_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int n = 0; n < spec.counts[len - 1] && k < spec.numValues; ++n, ++k) {
            codes->code[spec.values[k]] = static_cast<uint16_t>(code);
            codes->size[spec.values[k]] = static_cast<uint8_t>(len);
            ++code;
        }
        code <<= 1;
    }
}

namespace {

// Bit length of |v| and the bits written for v (v - 1 when negative), as T.81
// codes a difference or coefficient of that size.
inline int MagnitudeBits(int v, uint32_t* bits)
{
    const int a = v < 0 ? -v : v;
    const int size = a == 0 ? 0 : 32 - __builtin_clz(static_cast<unsigned>(a));
    const int coded = v < 0 ? v - 1 : v;
    *bits = static_cast<uint32_t>(coded) & ((1u << size) - 1);
    return size;
}

}  // namespace

void JpegEncodeBlock(const int16_t zz[64], int last, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                     const JPEG_HUFF_CODES& ac, CJpegBitWriter* writer)
{
    const int diff = zz[0] - *dcPredictor;
    *dcPredictor = zz[0];
    uint32_t bits;
    int size = MagnitudeBits(diff, &bits);
    writer->Put((static_cast<uint32_t>(dc.code[size]) << size) | bits, dc.size[size] + size);

    int run = 0;
    for (int k = 1; k <= last; ++k) {
        const int v = zz[k];
        if (v == 0) {
            ++run;
            continue;
        }
        while (run >= 16) {
            writer->Put(ac.code[0xF0], ac.size[0xF0]);
            run -= 16;
        }
        size = MagnitudeBits(v, &bits);
        const int sym = (run << 4) | size;
        writer->Put((static_cast<uint32_t>(ac.code[sym]) << size) | bits, ac.size[sym] + size);
        run = 0;
    }
    if (last < 63)
        writer->Put(ac.code[0], ac.size[0]);
}
