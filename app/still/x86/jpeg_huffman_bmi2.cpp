// The block coder built for CPUs with AVX2, BMI2 and LZCNT. With room for a
// whole block left in the buffer it takes a fast path: sizes and value bits
// of all 64 coefficients made at once with AVX2, and the 32-bit flushes
// without a branch. Near the end of the buffer it runs the plain body.
#include <immintrin.h>

#include <cstddef>

#include "app/still/jpeg_huffman_block.inl"
#include "app/still/x86/jpeg_avx2.h"

namespace {

// Bytes one block can need, with margin: DC at most 16 + 16 bits, 63 AC
// codes of at most 16 + 10 bits, three ZRLs and EOB (about 215 bytes), and
// the 4-byte store each flush makes whether or not it keeps it.
constexpr ptrdiff_t kBlockRoom = 320;

// Bit length of |v| and the value bits as T.81 writes them, for 16
// coefficients: the length from the float exponent, the bits as |v|, or its
// complement within its length when v is negative.
inline void SizesAndBits(const int16_t* zz, int16_t* sizes, int16_t* bits)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zz));
    const __m256i a = _mm256_abs_epi16(v);
    __m256i m = _mm256_or_si256(a, _mm256_srli_epi16(a, 1));
    m = _mm256_or_si256(m, _mm256_srli_epi16(m, 2));
    m = _mm256_or_si256(m, _mm256_srli_epi16(m, 4));
    m = _mm256_or_si256(m, _mm256_srli_epi16(m, 8));  // ones up to the top bit of |v|
    const __m256i b = _mm256_xor_si256(a, _mm256_and_si256(m, _mm256_srai_epi16(v, 15)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits), b);

    const __m256i bias = _mm256_set1_epi32(126);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(a));
    const __m256i hi = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(a, 1));
    // 1 <= x < 2^16 has exponent 127 + size - 1; 0 gives 0.
    const __m256i slo = _mm256_max_epi32(
        _mm256_sub_epi32(_mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(lo)), 23), bias), zero);
    const __m256i shi = _mm256_max_epi32(
        _mm256_sub_epi32(_mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(hi)), 23), bias), zero);
    _mm256_store_si256(reinterpret_cast<__m256i*>(sizes),
                       _mm256_permute4x64_epi64(_mm256_packus_epi32(slo, shi), 0xD8));
}

struct FastBits {
    uint64_t acc;
    int count;
    uint8_t* pos;

    // n <= 32 and count < 32 on entry; the word is stored every time and
    // kept only when 32 bits are complete.
    inline void Put(uint32_t value, int n)
    {
        acc = (acc << n) | value;
        const int total = count + n;  // below 64
        const int spill = total & 32;
        count = total & 31;
        const uint32_t be = __builtin_bswap32(static_cast<uint32_t>(acc >> count));
        std::memcpy(pos, &be, 4);
        pos += spill >> 3;
    }
    inline void PutCode(uint32_t packed, int size, uint32_t bits)
    {
        Put(((packed & 0xFFFF) << size) | bits, static_cast<int>(packed >> 16) + size);
    }
};

}  // namespace

void JpegEncodeBlockBmi2(const int16_t zz[64], uint64_t nonZero, int* dcPredictor, const JPEG_HUFF_CODES& dc,
                         const JPEG_HUFF_CODES& ac, CJpegBitWriter* out)
{
    if (out->m_overflow || out->m_limit - out->m_pos < kBlockRoom) {
        EncodeBlockBody(zz, nonZero, dcPredictor, dc, ac, out);
        return;
    }
    alignas(32) int16_t sizes[64];
    alignas(32) int16_t bits[64];
    for (int i = 0; i < 64; i += 16)
        SizesAndBits(zz + i, sizes + i, bits + i);

    FastBits w{out->m_acc, out->m_count, out->m_pos};
    const int diff = zz[0] - *dcPredictor;
    *dcPredictor = zz[0];
    uint32_t dcBits;
    const int dcSize = MagnitudeBits(diff, &dcBits);
    w.PutCode(dc.packed[dcSize], dcSize, dcBits);

    int k = 1;
    uint64_t m = nonZero >> 1;  // bit i: zz[k + i]
    const uint32_t zrl = ac.packed[0xF0];
    while (m != 0) {
        int run = __builtin_ctzll(m);
        k += run;
        m = (m >> run) >> 1;
        while (run >= 16) {
            w.PutCode(zrl, 0, 0);
            run -= 16;
        }
        const int size = sizes[k];
        w.PutCode(ac.packed[(run << 4) | size], size, static_cast<uint16_t>(bits[k]));
        ++k;
    }
    if ((nonZero >> 63) == 0)
        w.PutCode(ac.packed[0], 0, 0);

    out->m_acc = w.acc;
    out->m_count = w.count;
    out->m_pos = w.pos;
}
