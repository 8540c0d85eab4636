// Quantisation, AVX2: reciprocal multiply and rounding shift sixteen
// coefficients at a time, then the zig-zag reorder and the last non-zero
// mask from a compare.
#include <immintrin.h>

#include "app/still/jpeg_quant.h"
#include "app/still/jpeg_tables.h"
#include "app/still/x86/jpeg_avx2.h"

uint64_t JpegQuantizeAvx2(const int16_t block[64], const JPEG_QUANT_TABLE& table, int16_t zz[64])
{
    alignas(32) int16_t q[64];
    const __m256i round = _mm256_set1_epi32(1 << (table.shift - 1));
    const __m128i shift = _mm_cvtsi32_si128(table.shift);
    const __m256i acLimit = _mm256_set1_epi32(1023);
    // The DC coefficient has no 1023 limit.
    const __m256i dcLimit = _mm256_setr_epi32(0xFFFF, 1023, 1023, 1023, 1023, 1023, 1023, 1023);
    for (int i = 0; i < 64; i += 16) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
        const __m256i a = _mm256_abs_epi16(c);
        const __m256i lo = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(a));
        const __m256i hi = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(a, 1));
        const __m256i rlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.recip + i));
        const __m256i rhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.recip + i + 8));
        __m256i qlo = _mm256_srl_epi32(_mm256_add_epi32(_mm256_mullo_epi32(lo, rlo), round), shift);
        __m256i qhi = _mm256_srl_epi32(_mm256_add_epi32(_mm256_mullo_epi32(hi, rhi), round), shift);
        qlo = _mm256_min_epu32(qlo, i == 0 ? dcLimit : acLimit);
        qhi = _mm256_min_epu32(qhi, acLimit);
        const __m256i m = _mm256_permute4x64_epi64(_mm256_packus_epi32(qlo, qhi), 0xD8);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + i), _mm256_sign_epi16(m, c));
    }
    for (int k = 0; k < 64; ++k)
        zz[k] = q[kJpegZigZag[k]];

    const __m256i zero = _mm256_setzero_si256();
    uint64_t isZero = 0;
    for (int i = 0; i < 64; i += 32) {
        const __m256i a = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(zz + i)), zero);
        const __m256i b = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(zz + i + 16)), zero);
        const __m256i p = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);
        isZero |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(p))) << i;
    }
    return ~isZero;
}
