// SSE2 variant of CombineBands: 8 outputs per step in 16-bit lanes, each
// step's E values reused as the previous step's E[i+1]; the row ends
// (H[-1] = H[0], E[n] = E[n-1]) by lane shifts, so rows are all vector work.
#include <emmintrin.h>

#include <cstddef>

#include "app/video/kernels/kernel_table.h"
#include "app/video/kernels/scalar_ops.h"

namespace {

inline __m128i Widen(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

inline __m128i Load8(const uint8_t* p) {
    return Widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// E[i] = L[i] + 128 - ((H[i-1] + H[i] + 2) >> 1), lane by lane.
inline __m128i Even(__m128i l, __m128i hPrev, __m128i h) {
    const __m128i half = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hPrev, h), _mm_set1_epi16(2)), 1);
    return _mm_sub_epi16(_mm_add_epi16(l, _mm_set1_epi16(128)), half);
}

// Lanes 1..7 of e, then lane 0 of next.
inline __m128i ShiftIn(__m128i e, __m128i next) {
    return _mm_or_si128(_mm_srli_si128(e, 2), _mm_slli_si128(next, 14));
}

// Lanes 1..7 of e, then lane 7 again (E[n] = E[n-1]).
inline __m128i ShiftLast(__m128i e) { return ShiftIn(e, _mm_srli_si128(e, 14)); }

// Writes outputs 2i .. 2i+15 from E[i..i+7], E[i+1..i+8] and H[i..i+7].
inline void Store(uint8_t* d, __m128i e, __m128i eNext, __m128i h) {
    const __m128i o = _mm_add_epi16(
        _mm_sub_epi16(_mm_add_epi16(h, h), _mm_set1_epi16(255)),
        _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(e, eNext), _mm_set1_epi16(1)), 1));
    const __m128i packed = _mm_packus_epi16(e, o);  // saturated E then O
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_unpacklo_epi8(packed, _mm_unpackhi_epi64(packed, packed)));
}

// E[i..i+7] for i >= 1.
inline __m128i EvenAt(const uint8_t* L, const uint8_t* H, int i) {
    return Even(Load8(L + i), Load8(H + i - 1), Load8(H + i));
}

void CombineRow(uint8_t* d, const uint8_t* L, const uint8_t* H, int n) {
    // First step: H[-1] taken as H[0].
    const __m128i hBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(H));
    const __m128i hPrev0 = Widen(_mm_or_si128(
        _mm_slli_si128(hBytes, 1), _mm_and_si128(hBytes, _mm_cvtsi32_si128(0xFF))));
    __m128i h = Widen(hBytes);
    __m128i e = Even(Load8(L), hPrev0, h);
    int i = 0;
    for (; i + 16 <= n; i += 8) {
        const __m128i eNext = EvenAt(L, H, i + 8);
        Store(d + 2 * i, e, ShiftIn(e, eNext), h);
        e = eNext;
        h = Load8(H + i + 8);
    }
    if (i + 8 < n) {
        // 9 to 15 outputs left: this step, then the last 8 (overlapping).
        Store(d + 2 * i, e, EvenAt(L, H, i + 1), h);
        i = n - 8;
        e = EvenAt(L, H, i);
        h = Load8(H + i);
    }
    Store(d + 2 * i, e, ShiftLast(e), h);
}

}  // namespace

void CombineBands_SSE2(uint8_t* dst, const uint8_t* low, const uint8_t* high, int width, int rows,
                       int dstPitch) {
    const int n = width / 2;
    if (n <= 0)
        return;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* L = low + static_cast<ptrdiff_t>(r) * n;
        const uint8_t* H = high + static_cast<ptrdiff_t>(r) * n;
        uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstPitch;
        if (n >= 8)
            CombineRow(d, L, H, n);
        else
            CombineBandsSpan(d, L, H, n, 0, n);
    }
}
