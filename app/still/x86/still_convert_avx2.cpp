// Still picture conversions, AVX2.
#include <immintrin.h>

#include "app/still/still_convert.h"
#include "app/still/x86/still_convert_avx2.h"

void Yuy2ToBgr24Avx2(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Yuy2ToBgr24Scalar(src, dst, w, h);
}

void Bgr24ToPlanar420Avx2(const uint8_t* src, uint8_t* dst, int w, int h)
{
    Bgr24ToPlanar420Scalar(src, dst, w, h);
}
