// Fuzz target for the JPEG encoder: any picture
// size, quality, plane strides and output capacity must encode within bounds
// or be refused, never overrun.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_kernels.h"

namespace {

void Fill(std::vector<uint8_t>& plane, const uint8_t* data, size_t size, size_t start)
{
    if (plane.empty())
        return;
    if (size == 0) {
        std::memset(plane.data(), 0, plane.size());
        return;
    }
    for (size_t at = 0, from = start % size; at < plane.size(); from = 0) {
        const size_t n = std::min(plane.size() - at, size - from);
        std::memcpy(plane.data() + at, data + from, n);
        at += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    // Up to 256 x 47: every MCU edge case, at a bounded cost per input.
    const uint32_t w = 1 + data[0] + (data[1] & 1);  // 1..257
    const uint32_t h = data[2] % 48;                 // 0..47
    const int quality = data[3];
    const size_t capacity = 605 + (static_cast<size_t>(data[4]) << 8 | data[5]) * 4;
    const uint32_t pad = data[6] % 9;
    const bool simd = data[7] & 1;
    data += 8;
    size -= 8;

    const uint32_t strideY = w + pad, strideC = w / 2 + pad;
    // Exact-size planes, so that a read past one is caught; filled with the
    // input repeated (chroma from other offsets).
    std::vector<uint8_t> y(static_cast<size_t>(strideY) * h), cb(static_cast<size_t>(strideC) * (h / 2)),
        cr(cb.size());
    Fill(y, data, size, 0);
    Fill(cb, data, size, size / 3);
    Fill(cr, data, size, size * 2 / 3);
    JPEG_SOURCE s;
    s.width = w;
    s.height = h;
    s.y = y.data();
    s.cb = cb.data();
    s.cr = cr.data();
    s.strideY = strideY;
    s.strideCb = s.strideCr = strideC;

    // One encoder for every input: its tables change only with the quality.
    static CJpegEncoder* enc = [] {
        auto* e = new CJpegEncoder;
        e->Init();
        return e;
    }();
    enc->SetQuality(quality);
    // Exact size, left uninitialised: clearing up to 256 KiB per input cost
    // more than the encoding.
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    const JPEG_KERNELS* k = simd ? JpegAvx2Kernels() : nullptr;
    const int n = enc->Encode(out.get(), capacity, s, k ? *k : JpegScalarKernels());
    if (n < 0 || static_cast<size_t>(n) > capacity)
        __builtin_trap();
    if (n > 0 && (n < 2 || out[n - 2] != 0xFF || out[n - 1] != 0xD9))
        __builtin_trap();
    return 0;
}
