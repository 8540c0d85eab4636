// Fuzz target for the JPEG encoder: any picture
// size, quality, plane strides and output capacity must encode within bounds
// or be refused, never overrun.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_kernels.h"
#include "fuzz/guarded_buffer.h"

namespace {

// A plane of exactly length bytes, filled with the input repeated from start.
uint8_t* Fill(CGuardedBuffer& buffer, size_t length, const uint8_t* data, size_t size, size_t start)
{
    uint8_t* plane = buffer.Take(length);
    if (length == 0)
        return plane;
    if (size == 0) {
        std::memset(plane, 0, length);
        return plane;
    }
    for (size_t at = 0, from = start % size; at < length; from = 0) {
        const size_t n = std::min(length - at, size - from);
        std::memcpy(plane + at, data + from, n);
        at += n;
    }
    return plane;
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
    // input repeated (chroma from other offsets). Reused buffers: a fresh
    // allocation per input cost more than the encoding.
    static CGuardedBuffer yBuffer(265 * 47), cbBuffer(136 * 23), crBuffer(136 * 23), outBuffer(605 + 0xFFFF * 4);
    const size_t ySize = static_cast<size_t>(strideY) * h, cSize = static_cast<size_t>(strideC) * (h / 2);
    const uint8_t* y = Fill(yBuffer, ySize, data, size, 0);
    const uint8_t* cb = Fill(cbBuffer, cSize, data, size, size / 3);
    const uint8_t* cr = Fill(crBuffer, cSize, data, size, size * 2 / 3);
    JPEG_SOURCE s;
    s.width = w;
    s.height = h;
    s.y = y;
    s.cb = cb;
    s.cr = cr;
    s.strideY = strideY;
    s.strideCb = s.strideCr = strideC;

    // One encoder for every input: its tables change only with the quality.
    static CJpegEncoder* enc = [] {
        auto* e = new CJpegEncoder;
        e->Init();
        return e;
    }();
    enc->SetQuality(quality);
    // Exact size; only what the last input may have written is cleared (the
    // end marker checked below must be this input's).
    static size_t written = 0;
    uint8_t* out = outBuffer.Take(capacity);
    std::memset(out, 0, std::min(written, capacity));
    const JPEG_KERNELS* k = simd ? JpegAvx2Kernels() : nullptr;
    const int n = enc->Encode(out, capacity, s, k ? *k : JpegScalarKernels());
    if (n < 0 || static_cast<size_t>(n) > capacity)
        __builtin_trap();
    written = n > 0 ? static_cast<size_t>(n) : capacity;  // a refusal may have written up to it
    if (n > 0 && (n < 2 || out[n - 2] != 0xFF || out[n - 1] != 0xD9))
        __builtin_trap();
    return 0;
}
