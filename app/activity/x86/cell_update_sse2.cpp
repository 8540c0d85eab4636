// UpdateCells with SSE2, eight cells at a time in 16-bit lanes, each step
// as the scalar kernel takes it (no step can overflow 16 bits: the
// background is 0..16320 units and the shift at most as large).
#include <emmintrin.h>

#include <algorithm>

#include "app/activity/cell_update.h"

int UpdateCells_SSE2(const CELL_UPDATE& u, const uint8_t* cells, int16_t* background, int16_t* previous,
                     int16_t* stillFor, const int16_t* inRoi, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i shift = _mm_set1_epi16(u.shift);
    const __m128i threshold = _mm_set1_epi16(u.threshold);
    // The negated threshold lets the "below minus the threshold" test use a signed less-than
    // compare.
    const __m128i below = _mm_set1_epi16(int16_t(-u.threshold));
    const __m128i stillLimit = _mm_set1_epi16(u.stillLimit);
    const __m128i absorb = _mm_set1_epi16(u.absorb);
    const __m128i follow = _mm_set1_epi16(u.follow);
    const __m128i maxStill = _mm_set1_epi16(int16_t(kMaxStill));
    const __m128i top = _mm_set1_epi16(int16_t(255 << kCellFraction));
    // The shift count goes in the low lane so _mm_sra_epi16 can shift every lane by it.
    const __m128i adapt = _mm_cvtsi32_si128(u.adapt);
    __m128i total = zero;
    // n rounded down to a multiple of eight; the remaining cells go to the scalar kernel at the
    // end.
    const size_t whole = n & ~size_t(7);
    for (size_t i0 = 0; i0 < whole;) {
        // Words count at most 4096 cells each before they go to the total.
        const size_t end = std::min(whole, i0 + size_t(8) * 4096);
        __m128i counted = zero;
        for (size_t i = i0; i < end; i += 8) {
            // Eight bytes of levels, widened to 16-bit lanes by interleaving with zero.
            const __m128i cur = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells + i)), zero);
            const __m128i bg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(background + i));
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
            const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stillFor + i));
            const __m128i roi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inRoi + i));
            const __m128i scaled = _mm_slli_epi16(cur, kCellFraction);
            const __m128i d = _mm_sub_epi16(scaled, bg);
            const __m128i e = _mm_sub_epi16(d, shift);
            const __m128i fg = _mm_or_si128(_mm_cmpgt_epi16(e, threshold), _mm_cmplt_epi16(e, below));
            // A lane moved when it differs from the last frame by more than stillLimit either way;
            // andnot then keeps the count only for changed lanes that did not move.
            const __m128i moved = _mm_or_si128(_mm_cmpgt_epi16(_mm_sub_epi16(cur, prev), stillLimit),
                                               _mm_cmpgt_epi16(_mm_sub_epi16(prev, cur), stillLimit));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(previous + i), cur);
            const __m128i count =
                _mm_and_si128(_mm_andnot_si128(moved, fg), _mm_min_epi16(_mm_add_epi16(was, one), maxStill));
            // All ones where count is below absorb, the scalar kernel's absorbed test inverted.
            const __m128i kept = _mm_cmpgt_epi16(absorb, count);  // not absorbed
            // d >> adapt rounded toward zero.
            const __m128i sign = _mm_srai_epi16(d, 15);
            // sign is all ones for a negative d; xor and subtract give |d|, which is shifted and
            // given its sign back, rounding toward zero as the scalar kernel does.
            const __m128i size = _mm_sra_epi16(_mm_sub_epi16(_mm_xor_si128(d, sign), sign), adapt);
            const __m128i step = _mm_sub_epi16(_mm_xor_si128(size, sign), sign);
            const __m128i moving = _mm_or_si128(_mm_and_si128(fg, _mm_add_epi16(bg, follow)),
                                                _mm_andnot_si128(fg, _mm_add_epi16(bg, step)));
            // Absorbed lanes take the scaled level itself, the others bg + follow when changed and
            // bg + step when not.
            const __m128i next = _mm_or_si128(_mm_and_si128(kept, moving), _mm_andnot_si128(kept, scaled));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(background + i),
                             _mm_min_epi16(_mm_max_epi16(next, zero), top));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(stillFor + i), _mm_and_si128(kept, count));
            // fg and kept are all-ones masks and roi holds 1, so each counted lane adds exactly 1.
            counted = _mm_add_epi16(counted, _mm_and_si128(_mm_and_si128(fg, kept), roi));
        }
        // _mm_madd_epi16 with ones adds lane pairs into 32-bit sums before a block's 16-bit counts
        // could overflow.
        total = _mm_add_epi32(total, _mm_madd_epi16(counted, one));
        i0 = end;
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
    // The four 32-bit partial totals, summed.
    int changed = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    if (whole < n)
        changed += UpdateCells_C(u, cells + whole, background + whole, previous + whole, stillFor + whole,
                                 inRoi + whole, n - whole);
    return changed;
}
