// AVX2 variant of CombineBands: 16 outputs per step in 16-bit lanes, each
// step's E values reused as the previous step's E[i+1]; the row ends
// (H[-1] = H[0], E[n] = E[n-1]) by lane shifts, so rows are all vector work.
#include <immintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

namespace {

inline __m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// E[i] = L[i] + 128 - ((H[i-1] + H[i] + 2) >> 1), lane by lane.
inline __m256i Even(__m256i l, __m256i hPrev, __m256i h) {
    const __m256i half =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hPrev, h), _mm256_set1_epi16(2)), 1);
    return _mm256_sub_epi16(_mm256_add_epi16(l, _mm256_set1_epi16(128)), half);
}

// Lanes 1..15 of e, then lane 0 of next.
inline __m256i ShiftIn(__m256i e, __m256i next) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(e, next, 0x21), e, 2);
}

// Lanes 1..15 of e, then lane 15 again (E[n] = E[n-1]).
inline __m256i ShiftLast(__m256i e) {
    return ShiftIn(e, _mm256_shufflelo_epi16(_mm256_permute4x64_epi64(e, 0xFF), 0xFF));
}

// Writes outputs 2i .. 2i+31 from E[i..i+15], E[i+1..i+16] and H[i..i+15].
inline void Store(uint8_t* d, __m256i e, __m256i eNext, __m256i h) {
    const __m256i o = _mm256_add_epi16(
        _mm256_sub_epi16(_mm256_add_epi16(h, h), _mm256_set1_epi16(255)),
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(e, eNext), _mm256_set1_epi16(1)), 1));
    // Per 128-bit lane: 8 saturated E, 8 saturated O; then interleaved.
    const __m256i packed = _mm256_packus_epi16(e, o);
    const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                           0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_shuffle_epi8(packed, order));
}

// E[i..i+15] for i >= 1.
inline __m256i EvenAt(const uint8_t* L, const uint8_t* H, int i) {
    return Even(Load16(L + i), Load16(H + i - 1), Load16(H + i));
}

void CombineRow(uint8_t* d, const uint8_t* L, const uint8_t* H, int n) {
    // First step: H[-1] taken as H[0].
    const __m128i hBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(H));
    const __m256i hPrev0 = _mm256_cvtepu8_epi16(_mm_or_si128(
        _mm_slli_si128(hBytes, 1), _mm_and_si128(hBytes, _mm_cvtsi32_si128(0xFF))));
    __m256i h = _mm256_cvtepu8_epi16(hBytes);
    __m256i e = Even(Load16(L), hPrev0, h);
    int i = 0;
    for (; i + 32 <= n; i += 16) {
        const __m256i eNext = EvenAt(L, H, i + 16);
        Store(d + 2 * i, e, ShiftIn(e, eNext), h);
        e = eNext;
        h = Load16(H + i + 16);
    }
    if (i + 16 < n) {
        // 17 to 31 outputs left: this step, then the last 16 (overlapping).
        Store(d + 2 * i, e, EvenAt(L, H, i + 1), h);
        i = n - 16;
        e = EvenAt(L, H, i);
        h = Load16(H + i);
    }
    Store(d + 2 * i, e, ShiftLast(e), h);
}

}  // namespace

void CombineBands_AVX2(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                       int dstPitch) {
    const int n = width / 2;
    if (n < 16) {
        CombineBands_SSE2(dst, low, high, width, rows, dstPitch);
        return;
    }
    for (int r = 0; r < rows; ++r)
        CombineRow(dst + static_cast<ptrdiff_t>(r) * dstPitch, low + static_cast<ptrdiff_t>(r) * n,
                   high + static_cast<ptrdiff_t>(r) * n, n);
}
