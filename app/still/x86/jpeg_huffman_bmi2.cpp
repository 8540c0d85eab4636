// The block coder built for CPUs with BMI2 and LZCNT (one-instruction
// variable shifts and bit counts); same source as the plain build.
#include "app/still/jpeg_huffman_block.inl"
#include "app/still/x86/jpeg_avx2.h"

void JpegEncodeBlockBmi2(const int16_t zz[64], uint64_t nonZero, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                         const JPEG_HUFF_CODES& ac, CJpegBitWriter* out)
{
    EncodeBlockBody(zz, nonZero, dcPredictor, dc, ac, out);
}
