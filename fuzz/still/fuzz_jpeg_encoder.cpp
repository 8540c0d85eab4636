// Fuzz target for the JPEG encoder: any picture
// size, quality, plane strides and output capacity must encode within bounds
// or be refused, never overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const uint32_t w = 1 + (data[0] | (data[1] & 1) << 8);  // 1..512
    const uint32_t h = data[2] % 80;                        // 0..79
    const int quality = data[3];
    const size_t capacity = 605 + (static_cast<size_t>(data[4]) << 8 | data[5]) * 4;
    const uint32_t pad = data[6] % 9;
    const bool simd = data[7] & 1;
    data += 8;
    size -= 8;

    const uint32_t strideY = w + pad, strideC = w / 2 + pad;
    std::vector<uint8_t> y(static_cast<size_t>(strideY) * h), cb(static_cast<size_t>(strideC) * (h / 2)),
        cr(cb.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = size ? data[i % size] : 0;
    for (size_t i = 0; i < cb.size(); ++i) {
        cb[i] = size ? data[(i * 7) % size] : 0;
        cr[i] = size ? data[(i * 13) % size] : 0;
    }
    JPEG_SOURCE s;
    s.width = w;
    s.height = h;
    s.y = y.data();
    s.cb = cb.data();
    s.cr = cr.data();
    s.strideY = strideY;
    s.strideCb = s.strideCr = strideC;

    CJpegEncoder enc;
    enc.Init();
    enc.SetQuality(quality);
    std::vector<uint8_t> out(capacity);
    const JPEG_KERNELS* k = simd ? JpegAvx2Kernels() : nullptr;
    const int n = enc.Encode(out.data(), out.size(), s, k ? *k : JpegScalarKernels());
    if (n < 0 || static_cast<size_t>(n) > capacity)
        __builtin_trap();
    if (n > 0 && (out[n - 2] != 0xFF || out[n - 1] != 0xD9))
        __builtin_trap();
    return 0;
}
