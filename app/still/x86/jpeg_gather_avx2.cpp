// Colour gathering for interior macroblocks, AVX2: widens the 16x16 luma area
// and the two 8x8 chroma areas to 16-bit samples.
#include <immintrin.h>

#include "app/still/jpeg_encoder.h"
#include "app/still/x86/jpeg_avx2.h"

void JpegGatherAvx2(const JPEG_SOURCE& src, int mbx, int mby, int16_t blocks[6][64])
{
    const uint8_t* y = src.y + static_cast<size_t>(16 * mby) * src.strideY + 16 * mbx;
    for (int r = 0; r < 16; ++r) {
        const __m256i v = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + static_cast<size_t>(r) * src.strideY)));
        int16_t* top = blocks[(r >> 3) * 2] + (r & 7) * 8;
        int16_t* right = blocks[(r >> 3) * 2 + 1] + (r & 7) * 8;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right), _mm256_extracti128_si256(v, 1));
    }
    const uint8_t* cb = src.cb + static_cast<size_t>(8 * mby) * src.strideCb + 8 * mbx;
    const uint8_t* cr = src.cr + static_cast<size_t>(8 * mby) * src.strideCr + 8 * mbx;
    for (int r = 0; r < 8; ++r) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + static_cast<size_t>(r) * src.strideCb));
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + static_cast<size_t>(r) * src.strideCr));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks[4] + 8 * r), _mm_cvtepu8_epi16(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks[5] + 8 * r), _mm_cvtepu8_epi16(c));
    }
}
