// The tone row with AVX-512 VBMI byte permutes: a 256-entry table is two
// 128-byte permutes and a blend on bit 7; bit-exact with view_kernels.cpp.
#include <immintrin.h>

#include "app/render/view_kernels.h"

void ToneRow_AVX512(uint8_t* dst, const uint8_t* src, int n, const ADJUST_TABLES& t)
{
    const __m512i l0 = _mm512_loadu_si512(t.luma), l1 = _mm512_loadu_si512(t.luma + 64);
    const __m512i l2 = _mm512_loadu_si512(t.luma + 128), l3 = _mm512_loadu_si512(t.luma + 192);
    const __m512i c0 = _mm512_loadu_si512(t.chroma), c1 = _mm512_loadu_si512(t.chroma + 64);
    const __m512i c2 = _mm512_loadu_si512(t.chroma + 128), c3 = _mm512_loadu_si512(t.chroma + 192);
    const __mmask64 chroma = 0xAAAAAAAAAAAAAAAAull;  // odd bytes
    const int even = n & ~1;
    for (int i = 0; i < even; i += 64) {
        const int left = even - i;
        const __mmask64 m = left >= 64 ? ~0ull : (1ull << left) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(m, src + i);
        const __mmask64 high = _mm512_movepi8_mask(x);
        const __m512i luma =
            _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(l0, x, l1), _mm512_permutex2var_epi8(l2, x, l3));
        const __m512i chr =
            _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(c0, x, c1), _mm512_permutex2var_epi8(c2, x, c3));
        _mm512_mask_storeu_epi8(dst + i, m, _mm512_mask_blend_epi8(chroma, luma, chr));
    }
}
