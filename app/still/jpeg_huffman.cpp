// Entropy-coding stage of the JPEG encoder: canonical code tables and the
// baseline (T.81 Annex F) coding of one block.
#include "app/still/jpeg_huffman.h"
#include "app/still/jpeg_huffman_block.inl"

#include <cstring>

void JpegBuildHuffCodes(const JPEG_HUFF_TABLE& table, JPEG_HUFF_CODES* codes)
{
    std::memset(codes, 0, sizeof(*codes));
    uint32_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int n = 0; n < table.counts[len - 1] && k < table.numValues; ++n, ++k) {
            const uint8_t sym = table.values[k];
            codes->code[sym] = static_cast<uint16_t>(code);
            codes->size[sym] = static_cast<uint8_t>(len);
            codes->packed[sym] = static_cast<uint32_t>(len) << 16 | code;
            ++code;
        }
        code <<= 1;
    }
}

void JpegEncodeBlock(const int16_t zz[64], uint64_t nonZero, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                     const JPEG_HUFF_CODES& ac, CJpegBitWriter* out)
{
    EncodeBlockBody(zz, nonZero, dcPredictor, dc, ac, out);
}
